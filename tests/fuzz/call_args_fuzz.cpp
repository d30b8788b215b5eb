// A call's text as the page or the runner sends it, then the argument decoder
// with every kind of field, then the wipe: any bytes give an answer, never a crash.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/args.h"
#include "dispatch/call_json.h"

namespace {

using namespace tavrilo;

struct Inner {
  std::string name;
  std::optional<std::string> note;
};

struct Record {
  std::string text;
  std::optional<std::string> maybe;
  bool flag = false;
  std::uint8_t small = 0;
  std::uint32_t count = 0;
  std::int64_t amount = 0;
  std::vector<std::string> list;
  std::optional<std::uint32_t> limit;
};

const RecordLayout<Inner> kInner{"Inner", {field::text("name", &Inner::name), field::optional_text("note", &Inner::note)}};

const RecordLayout<Record> kRecord{
    "Record",
    {field::text("text", &Record::text), field::optional_text("maybe", &Record::maybe),
     field::boolean("flag", &Record::flag), field::u8("small", &Record::small), field::u32("count", &Record::count),
     field::i64("amount", &Record::amount), field::text_list("list", &Record::list),
     field::with_default(field::optional("limit", &Record::limit, decode::u32), &Record::limit,
                         std::optional<std::uint32_t>(7))}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = read_call_json(std::string_view(reinterpret_cast<const char*>(data), size));
  auto* message = std::get_if<ajson>(&parsed);
  if (message == nullptr) return 0;
  Call call;
  // This name stands unless the input brings a string of its own: {"cmd": 5} still runs as
  // "fuzz_command".
  call.cmd = "fuzz_command";
  if (message->is_object()) {
    if (auto it = message->find("cmd"); it != message->end() && it->is_string()) call.cmd = it->get<std::string>();
    if (auto it = message->find("args"); it != message->end()) call.args = std::move(*it);
  } else {
    // An array, a number or any other non-object is passed whole as the arguments, so the decoder
    // also meets arguments that are no object.
    call.args = std::move(*message);
  }
  {
    // One Args makes all five reads, so a later read also runs after an earlier one has failed.
    // Its scope ends before call.args is wiped.
    Args a(call);
    (void)a.text("password");
    (void)a.optional_text("note");
    (void)a.boolean("flag");
    (void)a.record("input", kRecord);
    (void)a.optional_record("inner", kInner);
    if (a.failed()) (void)a.rejection();
  }
  // A fresh Args for each key starts without the failures of the block above. Both layouts read
  // the same value, so what fits one is also tried against the other.
  for (const char* key : {"input", "inner", "list"}) {
    Args a(call);
    (void)a.record(key, kRecord);
    (void)a.record(key, kInner);
  }
  // Wiping waits until the last decode has read call.args. The message is wiped as well, because
  // an object gave up only its "args" and still holds its other members.
  wipe_strings(call.args);
  wipe_strings(*message);
  return 0;
}
