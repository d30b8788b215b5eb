// The command runner's line protocol, driven as a separate process.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/harness.h"

namespace tavrilo {
namespace {

using ojson = nlohmann::ordered_json;

// Runs one runner process over the whole input and returns its output lines. The input file is
// placed beside the application directory, so the parent must exist already, while the directory
// itself need not.
std::vector<std::string> run(const std::filesystem::path& app_dir, const std::string& input, int* exit_code) {
  auto in_path = app_dir.parent_path() / "input.jsonl";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the runner opens it.
  std::ofstream(in_path) << input;
  // Error output is dropped so that only answers reach the lines being counted.
  std::string cmd = std::string(QX_COMMANDS_PATH) + " --app-dir '" + app_dir.string() + "' < '" + in_path.string() +
                    "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // Waits for the runner to end; a run that did not exit normally is reported as -1.
  int status = pclose(p);
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::vector<std::string> lines;
  std::istringstream is(out);
  // The newline after the last answer adds no extra line, but an empty line in between would be
  // kept and upset the count.
  for (std::string l; std::getline(is, l);) lines.push_back(l);
  return lines;
}

TEST(CommandRunner, AnswersOneLinePerRequest) {
  testing::TempDir dir;
  const std::string input =
      "{\"cmd\": \"app_lock\", \"args\": {}}\n"
      "{\"cmd\": \"settings_tray_available\"}\n"
      "{\"cmd\": \"no_such\", \"args\": {}}\n"
      "{\"cmd\": \"app_print\"}\n"
      "{\"dialog\": \"/tmp/chosen.txt\"}\n"
      "{\"dialog\": [\"/a\", \"/b\"]}\n"
      "{\"dialog\": null}\n"
      "{\"dialog\": 5}\n"
      "{\"shell\": true}\n"
      "{\"shell\": true}\n"
      "not json\n"
      "[1,2]\n"
      "{\"cmd\": 3}\n"
      "\n"
      "{\"restart\": true}\n"
      "{\"cmd\": \"app_lock\", \"args\": {}}\n";
  int code = -1;
  auto lines = run(dir.path() / "app", input, &code);
  EXPECT_EQ(code, 0);
  // Sixteen requests, sixteen answers: the blank line and the unreadable ones are answered as
  // well, so answers can be matched to requests by position.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], R"({"ok":null})");
  EXPECT_EQ(lines[1], R"({"ok":false})");
  // An unknown command gives a plain string, not an object with a code.
  EXPECT_EQ(lines[2], R"({"err":"Command no_such not found"})");
  EXPECT_EQ(lines[3], R"({"ok":null})");
  EXPECT_EQ(lines[4], R"({"ok":null})");
  EXPECT_EQ(lines[5], R"({"ok":null})");
  EXPECT_EQ(lines[6], R"({"ok":null})");
  EXPECT_TRUE(ojson::parse(lines[7]).contains("err"));
  // Reports the print asked for by the fourth request. Reading the list also empties it, which is
  // why the same request gives [] right after.
  EXPECT_EQ(lines[8], R"({"ok":[{"kind":"print","window":"main"}]})");
  EXPECT_EQ(lines[9], R"({"ok":[]})");
  // In turn: text that is not JSON, an array instead of an object, a command name that is a
  // number, and the blank line.
  for (int i : {10, 11, 12, 13}) {
    auto j = ojson::parse(lines[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(j.contains("err") && j["err"].is_string()) << lines[static_cast<std::size_t>(i)];
  }
  // A restart is answered like any other request, and the command after it still gets its answer
  // from the same run.
  EXPECT_EQ(lines[14], R"({"ok":null})");
  EXPECT_EQ(lines[15], R"({"ok":null})");
  // The data goes into a subdirectory of the directory given on the command line.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "app" / "TavriloVandi"));
}

TEST(CommandRunner, ArgumentRejectionsArrivePlain) {
  testing::TempDir dir;
  int code = -1;
  // The arguments are a string where an object is usual, and the command still succeeds.
  auto lines = run(dir.path() / "app", "{\"cmd\": \"app_lock\", \"args\": \"ignored\"}\n", &code);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], R"({"ok":null})");  // app_lock takes no page argument
}

// Every client, case and search command is reached through the runner as the
// page reaches it: each answers its own result or its own error code.
TEST(CommandRunner, ReachesTheRecordCommands) {
  testing::TempDir dir;
  // Pairs of a request and its expected outcome, "ok" or an error code. The vault has to be
  // initialised first, and the id "x" belongs to no record, so most rows end in a not-found code.
  const std::vector<std::pair<std::string, std::string>> script = {
      {R"({"cmd":"app_initialize","args":{"input":{"password":"correct horse battery","fullName":"Mona","language":"ar"}}})",
       "ok"},
      {R"({"cmd":"client_create","args":{"input":{"internalNumber":"C-1","fullName":"أحمد"}}})", "ok"},
      {R"({"cmd":"client_list","args":{"input":{}}})", "ok"},
      {R"({"cmd":"client_get","args":{"id":"x"}})", "CLIENT_NOT_FOUND"},
      {R"({"cmd":"client_update","args":{"input":{"id":"x","internalNumber":"C-2","fullName":"B"}}})",
       "CLIENT_NOT_FOUND"},
      {R"({"cmd":"client_archive","args":{"id":"x"}})", "CLIENT_NOT_FOUND"},
      {R"({"cmd":"client_restore","args":{"id":"x"}})", "CLIENT_NOT_FOUND"},
      {R"({"cmd":"case_create","args":{"input":{"internalNumber":"K-1","status":"ACTIVE","clients":[{"clientId":"x"}]}}})",
       "CLIENT_NOT_FOUND"},
      {R"({"cmd":"case_update","args":{"input":{"id":"x","internalNumber":"K-1","status":"ACTIVE","clients":[{"clientId":"x"}]}}})",
       "CASE_NOT_FOUND"},
      {R"({"cmd":"case_get","args":{"id":"x"}})", "CASE_NOT_FOUND"},
      {R"({"cmd":"case_list","args":{"input":{"includeArchived":true}}})", "ok"},
      {R"({"cmd":"case_set_clients","args":{"input":{"caseId":"x","clients":[]}}})", "CASE_NOT_FOUND"},
      {R"({"cmd":"case_archive","args":{"id":"x"}})", "CASE_NOT_FOUND"},
      {R"({"cmd":"case_restore","args":{"id":"x"}})", "CASE_NOT_FOUND"},
      {R"({"cmd":"case_add_opponent","args":{"input":{"caseId":"x","fullName":"Omar"}}})", "CASE_NOT_FOUND"},
      {R"({"cmd":"case_update_opponent","args":{"input":{"id":"x","fullName":"Omar"}}})", "CASE_NOT_FOUND"},
      {R"({"cmd":"case_remove_opponent","args":{"id":"x"}})", "CASE_NOT_FOUND"},
      {R"({"cmd":"search_global","args":{"query":"احمد"}})", "ok"},
      {R"({"cmd":"search_rebuild_index"})", "ok"},
  };
  std::string input;
  for (const auto& [line, expected] : script) input += line + "\n";
  int code = -1;
  auto lines = run(dir.path() / "app", input, &code);
  EXPECT_EQ(code, 0);
  // Asserted before the loop, which uses one index for both the answers and the script.
  ASSERT_EQ(lines.size(), script.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto answer = ojson::parse(lines[i]);
    // An error that is not an object, such as a rejected argument, is shown as its quoted JSON
    // text. That can't equal any expected code, so the row fails and prints the reason.
    const std::string got = answer.contains("ok")          ? "ok"
                            : answer["err"].is_object() ? answer["err"]["code"].get<std::string>()
                                                        : answer["err"].dump();
    EXPECT_EQ(got, script[i].second) << script[i].first << " -> " << lines[i];
  }
  // The query is spelled without the hamza of the stored name and still finds the client.
  EXPECT_EQ(ojson::parse(lines[17])["ok"].size(), 1u);
  // Only one client was stored, since the other creations in the script were refused, so the
  // rebuilt index counts 1.
  EXPECT_EQ(lines[18], R"({"ok":{"indexedCount":1}})");
}

// The runner's dialog answers stand in for the native open dialog of a document.
TEST(CommandRunner, AnswersTheDocumentDialog) {
  testing::TempDir dir;
  // The name is not ASCII on purpose: it has to survive the request, the file system and the
  // answer unchanged.
  const auto file = dir.path() / "مذكرة.pdf";
  std::ofstream(file) << "memo";
  const std::string input =
      std::string(R"({"cmd":"app_initialize","args":{"input":{"password":"correct horse battery","fullName":"Mona","language":"ar"}}})") +
      "\n" + R"({"dialog":")" + file.string() + "\"}\n" + R"({"cmd":"attachment_select_source"})" + "\n" +
      R"({"dialog":null})" + "\n" + R"({"cmd":"attachment_select_source"})" + "\n";
  int code = -1;
  auto lines = run(dir.path() / "app", input, &code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(lines.size(), 5u);
  const auto picked = ojson::parse(lines[2]);
  EXPECT_EQ(picked["ok"]["filename"], "مذكرة.pdf") << lines[2];
  EXPECT_EQ(picked["ok"]["sourceToken"].get<std::string>().size(), 36u);
  // A null dialog answer stands for a dialog closed without a choice.
  EXPECT_EQ(ojson::parse(lines[4])["err"]["code"], "OPERATION_CANCELLED") << lines[4];
}

// Builds a 1 wrapped in depth arrays or objects. Depth 2 gives [[1]] or {"a":{"a":1}}.
std::string nested(std::size_t depth, bool objects) {
  std::string text;
  // An object level takes five characters to open and one to close, hence six per level, with room
  // for the 1 in the middle. Arrays need less.
  text.reserve(depth * 6 + 2);
  for (std::size_t i = 0; i < depth; ++i) text += objects ? "{\"a\":" : "[";
  text += "1";
  for (std::size_t i = 0; i < depth; ++i) text += objects ? "}" : "]";
  return text;
}

// Hostile lines get a plain rejection and the runner goes on with the next one.
TEST(CommandRunner, HostileLinesAreRejectedAndEveryLaterLineAnswered) {
  testing::TempDir dir;
  // Follows each hostile line, so its plain answer shows that the runner is still reading at the
  // right place.
  const std::string lock = "{\"cmd\":\"app_lock\",\"args\":{}}\n";
  // The one key that the command reads comes last, after 200,000 others, so the object must be
  // read to its end before it can be judged.
  std::string many_keys = "{\"cmd\":\"app_unlock\",\"args\":{";
  for (int i = 0; i < 200000; ++i) many_keys += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  many_keys += "\"password\":5}}\n";
  // Hostile lines get the even positions in the answers and lock the odd ones. The line with a
  // zero byte needs its length of 23 given explicitly, because a string built from the bare
  // literal would stop at that byte and lose the newline. The oversized line holds 64 * 1,048,576
  // + 10 characters in its value alone.
  const std::string input = "{\"cmd\":\"app_unlock\",\"args\":" + nested(50000, false) + "}\n" + lock +
                            "{\"cmd\":\"app_unlock\",\"args\":" + nested(50000, true) + "}\n" + lock +
                            std::string("{\"cmd\":\"app_lock\"}\0{{{\n", 23) + lock +
                            "{\"cmd\":\"app_lock\",\"args\":\"" + std::string((64u << 20) + 10, 'x') + "\"}\n" +
                            lock + many_keys + lock +
                            // Nested but within the bound: reaches the command, which rejects the value.
                            "{\"cmd\":\"app_unlock\",\"args\":{\"password\":" + nested(100, false) + "}}\n" + lock;
  int code = -1;
  auto lines = run(dir.path() / "app", input, &code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(lines.size(), 12u);
  // Starts at 1 in steps of two to visit only the answers to lock.
  for (std::size_t i = 1; i < lines.size(); i += 2) EXPECT_EQ(lines[i], R"({"ok":null})") << i;
  // The line is cut to 200 characters in the failure message, in case a long answer comes back.
  auto err = [&](std::size_t i) {
    auto j = ojson::parse(lines[i]);
    EXPECT_TRUE(j.contains("err") && j["err"].is_string()) << lines[i].substr(0, 200);
    return j.value("err", std::string());
  };
  EXPECT_EQ(err(0), "malformed line: the value nests deeper than 128 levels");
  EXPECT_EQ(err(2), "malformed line: the value nests deeper than 128 levels");
  // Only the beginning is compared; what follows is the JSON parser's own wording.
  EXPECT_EQ(err(4).rfind("malformed line: syntax error", 0), 0u) << err(4);
  EXPECT_EQ(err(6), "malformed line: the call is larger than 64 MiB");
  // 200,000 keys are read at once; the one the command takes is a number.
  EXPECT_EQ(err(8),
            "invalid args `password` for command `app_unlock`: invalid type: integer `5`, expected a string");
  // A hundred arrays inside the two objects of the call stay below 128 levels, so the complaint is
  // about the type and not the depth.
  EXPECT_EQ(err(10),
            "invalid args `password` for command `app_unlock`: invalid type: sequence, expected a string");
}

// The answers of one runner are written one after another into the memory the
// last one sent gave back: a long list, then a short or empty one, then the
// long one again, each arrives whole and alone, as the first of its kind did.
TEST(CommandRunner, EachAnswerArrivesAloneAfterALongerOne) {
  testing::TempDir dir;
  std::string input =
      R"({"cmd":"app_initialize","args":{"input":{"password":"correct horse battery","fullName":"Mona","language":"ar"}}})"
      "\n";
  // Forty clients with names of more than 200 characters make the full list over 8,000 bytes, far
  // longer than the answers that come between.
  for (int i = 0; i < 40; ++i)
    input += R"({"cmd":"client_create","args":{"input":{"internalNumber":"C-)" + std::to_string(i) +
             R"(","fullName":")" + std::string(200, 'n') + " " + std::to_string(i) + "\"}}}\n";
  const std::string clients = R"({"cmd":"client_list","args":{"input":{}}})" "\n";
  const std::string cases = R"({"cmd":"case_list","args":{"input":{"includeArchived":true}}})" "\n";
  // Matches a single client: "n 7" occurs in the name ending in " 7", while 17, 27 and 37 have
  // another digit after the space.
  const std::string one = R"({"cmd":"client_list","args":{"input":{"query":"n 7"}}})" "\n";
  input += clients + cases + clients + one + clients;
  int code = -1;
  auto lines = run(dir.path() / "app", input, &code);
  EXPECT_EQ(code, 0);
  // One initialisation, forty creations and five lists make 46, so the lists begin at index 41.
  ASSERT_EQ(lines.size(), 46u);
  const std::string& first = lines[41];
  EXPECT_EQ(ojson::parse(first)["ok"].size(), 40u) << first.substr(0, 200);
  EXPECT_EQ(lines[42], R"({"ok":[]})");
  // Compared as whole text with the first long answer, so a byte left over from the empty one or
  // lost after it would show.
  EXPECT_EQ(lines[43], first);
  const auto narrowed = ojson::parse(lines[44]);
  ASSERT_EQ(narrowed["ok"].size(), 1u) << lines[44].substr(0, 200);
  EXPECT_EQ(narrowed["ok"][0]["internalNumber"], "C-7");
  EXPECT_EQ(lines[45], first);
}

// Of two equal keys the last one counts, as for the page's calls.
TEST(CommandRunner, TheLastOfTwoEqualKeysWins) {
  testing::TempDir dir;
  int code = -1;
  auto lines = run(dir.path() / "app",
                   "{\"cmd\":\"app_unlock\",\"args\":{\"password\":\"x\",\"password\":7}}\n"
                   "{\"cmd\":\"no_such\",\"cmd\":\"app_lock\"}\n",
                   &code);
  ASSERT_EQ(lines.size(), 2u);
  // The reason quotes the 7 and not the "x", which shows that the later value was the one decoded.
  EXPECT_EQ(lines[0],
            R"({"err":"invalid args `password` for command `app_unlock`: invalid type: integer `7`, expected a string"})");
  // The same holds for the request's own keys: app_lock replaces the unknown command given first.
  EXPECT_EQ(lines[1], R"({"ok":null})");
}

}  // namespace
}  // namespace tavrilo
