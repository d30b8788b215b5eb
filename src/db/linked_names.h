// The names of the clients linked to each record of a long list (a case's
// clients, a power of attorney's), read beside the list from two whole tables:
// every client's id and name, and every link in order of its record. A search
// of the links and of each linked client for every listed record, as an
// aggregate per row makes, cost a list of the whole office most of its time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "base/result.h"
#include "db/connection.h"

namespace tavrilo::db {

// The number of each of a list of texts, found by its text: one open-addressed
// table of numbers, built once the texts no longer move. A map of its own per
// list, as these lists had, made one allocation per record and followed two
// pointers per look-up, which cost a list of the office a tenth of its time.
// Of texts that are equal, the first is found.
class TextIndex {
 public:
  // The views must stay valid while the index is used.
  void build(std::vector<std::string_view> texts);
  std::optional<std::uint32_t> find(std::string_view text) const;

 private:
  static std::uint64_t hash_of(std::string_view text);
  std::vector<std::string_view> texts_;
  // Each slot: the text's number plus one (0: empty) in the low half, the high
  // half of its hash in the high half, so most misses compare no text.
  std::vector<std::uint64_t> slots_;
  std::size_t mask_ = 0;
};

class LinkedNames {
 public:
  // `clients` gives rows of (id, name); `links` rows of (record id, client id)
  // with each record's links together. A link whose client is not among the
  // clients is left out, as a join leaves it out. With `texts`, rows of
  // (record id, text) with each record's rows together, each record also has
  // one text: its first row's (a case's next hearing); a record without a row
  // has none, and one with a row but no links has its text and no clients.
  // Where both come in order of record id (their statements' ORDER BY), each
  // text finds its record by walking on through the links' records, and a
  // listed record then finds its clients and its text in one look-up.
  Status read(Statement& clients, Statement& links, Statement* texts = nullptr);

  struct Record {
    std::span<const std::uint32_t> clients;  // in the order of its links
    std::optional<std::string_view> text;
  };
  Record find(std::string_view record_id) const;
  // The clients linked to the record, in the order of its links; none for a
  // record without links.
  std::span<const std::uint32_t> of(std::string_view record_id) const { return find(record_id).clients; }
  // The texts as read, UTF-8 or not: each is checked as it is written
  // (write_readable_text).
  std::string_view id(std::uint32_t client) const { return text(clients_[client].id); }
  std::string_view name(std::uint32_t client) const { return text(clients_[client].name); }

 private:
  struct Span {
    std::size_t at;
    std::size_t size;
  };
  struct Client {
    Span id;
    Span name;
  };
  std::string_view text(Span s) const { return std::string_view(text_).substr(s.at, s.size); }
  Status read_texts(Statement& texts, std::vector<Span>& record_ids, bool records_in_order);

  std::string text_;         // every client's id and name, one after the other
  std::string record_text_;  // the id of every record with links, then of every other record with a text
  std::vector<Client> clients_;
  std::vector<std::uint32_t> links_;  // the client of every link, in order
  std::vector<std::size_t> starts_;   // where each record's links start in links_, then their end
  std::string texts_text_;            // every record's text
  std::vector<std::optional<Span>> texts_;  // each record's text, by its number; empty without `texts`
  TextIndex records_;                 // a record's id to its number
};

// A linked client's text written as a JSON string into a record of a list;
// false when it is not UTF-8. An aggregate of the texts per record could not be
// read back then, and a list that names the client fails as it then failed,
// whether or not the record failed before (its other texts are checked as
// they are written, and `out` then writes nothing more).
bool write_readable_text(JsonText& out, std::string_view text);

}  // namespace tavrilo::db
