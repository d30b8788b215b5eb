// An answer written as JSON text in one pass, straight into one growing buffer:
// no tree of values is built, copied, dumped and wiped. The text is the one the
// JSON library's dump() writes (no spaces, UTF-8 kept as it is): `"` and `\`
// escaped, \b \f \n \r \t by their letters, the other control characters as
// \u00XX in lower-case hex, `/` and DEL as they are, integers in decimal.
//
// A text that is not UTF-8 cannot be written. As with dump(), the first such
// text fails the answer with the library's own words ("invalid UTF-8 byte at
// index 3: 0xFF", "incomplete UTF-8 string; last byte: 0xC3"); the writer goes
// on without writing anything more, and `error()` tells why.
//
// A command's whole answer is written by `JsonText::for_answer()`, into the
// buffer the last answer sent gave back (`give_back_answer_text`): a list of
// megabytes then goes into memory already in place, neither grown step by step
// (a copy of what was written at every doubling) nor given fresh pages at every
// call. Run in turn with the page cache's reads, the answer's memory was
// otherwise taken anew from the system each time: a 16 MB list cost its page
// faults and the release of its memory once sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrilo {

class JsonText {
 public:
  JsonText() = default;
  explicit JsonText(std::size_t reserve) { out_.reserve(reserve); }
  // A writer for a command's whole answer, started in the kept buffer (empty,
  // its memory left as the last answer sent had it) when there is one.
  static JsonText for_answer();

  // Objects and arrays; a member's key is a fixed ASCII name needing no escapes.
  void begin_object() { begin_nested('{'); }
  void end_object() { end_nested('}'); }
  void begin_array() { begin_nested('['); }
  void end_array() { end_nested(']'); }
  void key(std::string_view name) {
    separate();
    if (name.size() <= kShortKey) {
      // The quotes, the name and the colon appended in one step: a list writes a key per field of every row.
      char quoted[kShortKey + 3];
      quoted[0] = '"';
      name.copy(quoted + 1, name.size());
      quoted[name.size() + 1] = '"';
      quoted[name.size() + 2] = ':';
      out_.append(quoted, name.size() + 3);
    } else {
      out_ += '"';
      out_ += name;
      out_ += "\":";
    }
    comma_ = false;
  }

  void string(std::string_view text);
  void null() { literal("null"); }
  void boolean(bool v) { literal(v ? "true" : "false"); }
  void integer(std::int64_t v);
  void unsigned_integer(std::uint64_t v);  // a count, which may pass the signed range
  void optional_string(const std::optional<std::string>& v) { v ? string(*v) : null(); }
  void optional_integer(const std::optional<std::int64_t>& v) { v ? integer(*v) : null(); }

  // A value another writer wrote, appended as it is (its failure with it).
  void raw(const JsonText& value) {
    separate();
    if (value.error_ && !error_) error_ = value.error_;
    out_ += value.out_;
  }
  void reserve(std::size_t bytes) { out_.reserve(bytes); }
  // A value already written as JSON text (by a writer like this one), appended as it is.
  void raw(std::string_view value) {
    separate();
    out_ += value;
  }

  bool failed() const { return error_.has_value(); }
  // Why the text could not be written: the JSON library's exception text.
  const std::optional<std::string>& error() const { return error_; }

  // The text written; empty once failed.
  std::string take() { return std::move(out_); }
  std::size_t size() const { return out_.size(); }
  // The text written so far, left in place.
  std::string_view view() const { return out_; }

 private:
  static constexpr std::size_t kShortKey = 29;
  void separate() {
    if (comma_) out_ += ',';
    comma_ = true;
  }
  // An object's or array's bracket: the first member after an opening one
  // needs no comma, the value after a closing one does.
  void begin_nested(char bracket) {
    separate();
    out_ += bracket;
    comma_ = false;
  }
  void end_nested(char bracket) {
    out_ += bracket;
    comma_ = true;
  }
  template <class Integer>
  void decimal(Integer v);
  void literal(std::string_view text) {
    separate();
    out_ += text;
  }
  void fail(std::string why);

  std::string out_;
  bool comma_ = false;
  std::optional<std::string> error_;
};

// Hands an answer's text back once it is sent, for the next answer to be
// written into. Its memory is kept, up to kKeptAnswerBytes and only the larger
// of two, wiped of the answer's text; nothing else of it is used. Never for a
// text that holds a secret: that text is wiped once sent, not kept.
inline constexpr std::size_t kKeptAnswerBytes = std::size_t{64} << 20;
void give_back_answer_text(std::string text);

}  // namespace tavrilo
