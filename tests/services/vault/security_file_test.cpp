// The security file: the strict reader, the byte-exact writer, the crash-safe
// replacement and its repair, with every file-system step made to fail in turn.
#include "services/vault/security_file.h"

#include <gtest/gtest.h>


#include "base/file_system.h"
#include "support/fault_plan.h"
#include "support/harness.h"
#include "support/test_files.h"

namespace tavrilo {
namespace {

namespace fs = std::filesystem;
using testing::FaultPlan;
using testing::names_in;
using testing::put;
using testing::slurp;
using testing::TempDir;

// The header fixture of the tests. The fill changes only the salt, so sample('A') and sample('B')
// differ in one field and have the same length on disk.
SecurityFile sample(char fill = 'A') {
  SecurityFile f;
  f.version = 1;
  f.salt = std::string(43, fill) + "=";
  f.memory_kib = 19456;
  f.iterations = 2;
  f.parallelism = 1;
  f.password_envelope = {std::string(32, 'n'), std::string(64, 'c')};
  f.recovery_envelope = {std::string(32, 'N'), std::string(64, 'C')};
  return f;
}

// Must stay in step with sample() and its default fill 'A': changing a field in one means changing
// it in the other. The text ends at the closing brace, without a newline, and the comparison is
// byte for byte.
const std::string kPretty =
    "{\n"
    "  \"version\": 1,\n"
    "  \"salt\": \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\",\n"
    "  \"memory_kib\": 19456,\n"
    "  \"iterations\": 2,\n"
    "  \"parallelism\": 1,\n"
    "  \"password_envelope\": {\n"
    "    \"nonce\": \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\",\n"
    "    \"ciphertext\": \"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc\"\n"
    "  },\n"
    "  \"recovery_envelope\": {\n"
    "    \"nonce\": \"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\",\n"
    "    \"ciphertext\": \"CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC\"\n"
    "  }\n"
    "}";

TEST(SecurityFileFormat, WriterGivesTheExactPrettyBytesEveryTime) {
  EXPECT_EQ(serialize_security_file(sample()).value(), kPretty);
  TempDir dir;
  const fs::path target = dir.path() / "security.json";
  // The first write meets an empty folder and the second replaces an existing file. Both must give
  // the same bytes, and the replacement must leave neither a previous copy nor a temporary behind.
  ASSERT_TRUE(write_security_file(target, sample()).ok());
  const std::string first = slurp(target);
  ASSERT_TRUE(write_security_file(target, sample()).ok());
  EXPECT_EQ(slurp(target), first);
  EXPECT_EQ(first, kPretty);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"security.json"});
  // The mask keeps the nine permission bits, so equality means mode 0600: the owner reads and
  // writes, group and others get nothing.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(SecurityFileFormat, ReaderAcceptsOtherOrderArrayFormAndSpace) {
  const SecurityFile expected = sample();
  const std::string compact = security_file_to_json(expected).dump();
  // Three departures at once: the top-level keys are shuffled, ciphertext comes before nonce in
  // one envelope, and the other envelope is a two-element array inside an object.
  const std::string reordered =
      R"({"recovery_envelope":{"ciphertext":")" + std::string(64, 'C') + R"(","nonce":")" + std::string(32, 'N') +
      R"("},"parallelism":1,"iterations":2,"memory_kib":19456,"salt":")" + expected.salt +
      R"(","version":1,"password_envelope":[")" + std::string(32, 'n') + R"(",")" + std::string(64, 'c') + R"("]})";
  // In array form the position replaces the key: version 1, salt, memory_kib 19456, iterations 2,
  // parallelism 1, then the password and recovery envelopes, each as nonce followed by ciphertext.
  const std::string array = R"([1,")" + expected.salt + R"(",19456,2,1,[")" + std::string(32, 'n') + R"(",")" +
                            std::string(64, 'c') + R"("],[")" + std::string(32, 'N') + R"(",")" +
                            std::string(64, 'C') + R"("]])";
  for (const std::string& text : {compact, reordered, array, " \t\r\n" + kPretty + "\n\r\t "}) {
    auto f = parse_security_file(text);
    ASSERT_TRUE(f.ok()) << text;
    EXPECT_EQ(f.value(), expected);
  }
  // The reader does not judge the version: 2 reads like 1.
  ojson v2 = security_file_to_json(expected);
  v2["version"] = 2;
  EXPECT_EQ(parse_security_file(v2.dump()).value().version, 2);
}

TEST(SecurityFileFormat, ReaderRefusesEverythingElse) {
  const ojson good = security_file_to_json(sample());
  // Both helpers copy the good header on each call, so a text built with them has a single defect.
  // Assigning to an unknown key such as "comment" adds a field, and assigning to a known one
  // replaces its value.
  auto with = [&](const char* key, ojson value) {
    ojson o = good;
    o[key] = std::move(value);
    return o.dump();
  };
  auto without = [&](const char* key) {
    ojson o = good;
    o.erase(key);
    return o.dump();
  };
  ojson extra_in_envelope = good;
  extra_in_envelope["password_envelope"]["comment"] = "x";
  ojson envelope_missing = good;
  envelope_missing["recovery_envelope"].erase("nonce");
  ojson envelope_three = good;
  envelope_three["recovery_envelope"] = ojson::array({"a", "b", "c"});
  // A JSON object in memory cannot hold a key twice, so the repeats are spliced into the text.
  // Inserting at offset 1, just after the brace, gives {"version":1,"version":1,...}; the values
  // agree, so it is the repetition itself that must be refused.
  std::string duplicate = good.dump();
  duplicate.insert(1, R"("version":1,)");
  // Seven is the length of "nonce" with its quotes. The first match becomes "nonce":"x","nonce",
  // and the original value then follows the second key.
  std::string duplicate_in_envelope = good.dump();
  duplicate_in_envelope.replace(duplicate_in_envelope.find(R"("nonce")"), 7, R"("nonce":"x","nonce")");
  // The array form has seven elements. This one stops after the first envelope; the copy below
  // gains the second envelope and one element too many, making eight.
  ojson six = ojson::array({1, "s", 1, 1, 1, ojson::array({"a", "b"})});
  ojson eight = six;
  eight.push_back(ojson::array({"a", "b"}));
  eight.push_back(1);

  // Strings holding a NUL are given an explicit length, since construction from a plain literal
  // would stop at the NUL and append nothing. The numbers probe the edges: 256 is one past eight
  // bits, 4294967296 is one past 32 bits, and 1.0 is refused although its value is whole.
  const std::vector<std::string> bad = {
      "\xEF\xBB\xBF" + good.dump(),
      good.dump() + "x",
      good.dump() + "{}",
      good.dump() + std::string("\0", 1),
      good.dump() + std::string("\0{{{ garbage", 12),
      kPretty + std::string("\n\0\n", 3),
      with("comment", "x"),
      without("recovery_envelope"),
      without("salt"),
      extra_in_envelope.dump(),
      envelope_missing.dump(),
      envelope_three.dump(),
      duplicate,
      duplicate_in_envelope,
      with("version", 256),
      with("version", -1),
      with("version", 1.0),
      with("version", "1"),
      with("memory_kib", 4294967296ull),
      with("iterations", -2),
      with("parallelism", 1.5),
      with("salt", 5),
      with("password_envelope", "x"),
      six.dump(),
      eight.dump(),
      "\"text\"",
      "",
      "{",
  };
  for (const std::string& text : bad) {
    auto f = parse_security_file(text);
    ASSERT_FALSE(f.ok()) << text;
    EXPECT_EQ(f.error().code(), "OPERATION_FAILED");
    EXPECT_TRUE(f.error().is(ErrorKind::Json)) << text;
  }
  TempDir dir;
  // The kind separates a file that cannot be read (Io) from one that was read but is malformed
  // (Json).
  auto missing = read_security_file(dir.path() / "security.json");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().is(ErrorKind::Io));
}

// The cases share one folder, and each builds on what the one before left there. The contents are
// plain words, not JSON, so the repair has to succeed without a valid header to read.
TEST(SecurityFileRepair, TableOfStates) {
  TempDir dir;
  const fs::path target = dir.path() / "security.json";
  const fs::path previous = dir.path() / "security.previous";
  // both: the previous copy goes.
  put(target, "new");
  put(previous, "old");
  ASSERT_TRUE(repair_security_file(target).ok());
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"security.json"});
  EXPECT_EQ(slurp(target), "new");
  // only the previous one: it comes back.
  fs::remove(target);
  put(previous, "old");
  ASSERT_TRUE(repair_security_file(target).ok());
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"security.json"});
  EXPECT_EQ(slurp(target), "old");
  // stray temporaries of the writer are cleared; other files stay.
  put(dir.path() / "security.write-0b5e1c2a-8f43-4a5e-9d7a-3c1e2b4f6a70.tmp", "x");
  put(dir.path() / "security.tmp", "setup");
  ASSERT_TRUE(repair_security_file(target).ok());
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"security.json", "security.tmp"}));
  // neither: nothing.
  TempDir empty;
  ASSERT_TRUE(repair_security_file(empty.path() / "security.json").ok());
  EXPECT_TRUE(names_in(empty.path()).empty());
}

TEST(SecurityFileWrite, CannotCreateTemporaryLeavesEverythingAlone) {
  TempDir dir;
  const fs::path target = dir.path() / "security.json";
  ASSERT_TRUE(write_security_file(target, sample('A')).ok());
  put(dir.path() / "security.previous", "older");
  FaultPlan plan(dir.path());
  // Armed after the first write, so step 1 is the first step of the replacement. The older
  // previous copy must survive, which means the writer may not clear it before it has its
  // temporary. No repair runs here: the failed write alone must leave the folder as it was.
  plan.arm(1, FaultPlan::Mode::Once, EACCES);
  auto s = write_security_file(target, sample('B'));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().code(), "OPERATION_FAILED");
  EXPECT_EQ(slurp(target), kPretty);
  EXPECT_EQ(slurp(dir.path() / "security.previous"), "older");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"security.json", "security.previous"}));
}

// Fails each step of a replacement in turn, as an error and as a crash; after the
// repair the header is always whole and is either the old or the new one.
TEST(SecurityFileWrite, EveryFailedStepLeavesTheOldOrTheNewHeader) {
  const SecurityFile old_header = sample('A');
  const SecurityFile new_header = sample('B');
  // Counted by a dry run instead of being written down, so the loop below follows the writer when
  // its steps change. Armed with 0, the plan counts without failing anything, and the write
  // succeeds. It replaces an existing file, just as the rounds below do.
  std::size_t steps = 0;
  {
    TempDir dir;
    ASSERT_TRUE(write_security_file(dir.path() / "security.json", old_header).ok());
    FaultPlan counter(dir.path());
    counter.arm(0, FaultPlan::Mode::Once);
    ASSERT_TRUE(write_security_file(dir.path() / "security.json", new_header).ok());
    steps = counter.count();
  }
  // A count near zero would let the loop pass while testing next to nothing.
  ASSERT_GE(steps, 6u);
  for (auto mode : {FaultPlan::Mode::Once, FaultPlan::Mode::Crash}) {
    for (std::size_t n = 1; n <= steps; ++n) {
      TempDir dir;
      const fs::path target = dir.path() / "security.json";
      ASSERT_TRUE(write_security_file(target, old_header).ok());
      // Declared outside the block because the result is needed after the plan is gone; the plan
      // must end before the repair runs.
      Status written;
      {
        FaultPlan plan(dir.path());
        plan.arm(n, mode);
        written = write_security_file(target, new_header);
        // Shows that step n was really reached; otherwise the round would be an ordinary write and
        // prove nothing.
        EXPECT_TRUE(plan.fired());
      }
      ASSERT_TRUE(repair_security_file(target).ok()) << n;
      auto read = read_security_file(target);
      ASSERT_TRUE(read.ok()) << "step " << n;
      // Success is a promise that the new header is in place, even if a step failed on the way. An
      // error promises less: the failure may come before or after the swap, so either header is
      // accepted, but never a damaged or absent one.
      if (written.ok()) {
        EXPECT_EQ(read.value(), new_header) << n;
      } else {
        EXPECT_TRUE(read.value() == old_header || read.value() == new_header) << n;
      }
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"security.json"}) << n;
    }
  }
}

}  // namespace
}  // namespace tavrilo
