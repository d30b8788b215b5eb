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
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "db/connection.h"

namespace tavrilo::db {

class LinkedNames {
 public:
  // `clients` gives rows of (id, name); `links` rows of (record id, client id)
  // with each record's links together. A link whose client is not among the
  // clients is left out, as a join leaves it out.
  Status read(Statement& clients, Statement& links);

  // The clients linked to the record, in the order of its links; none for a
  // record without links.
  std::span<const std::uint32_t> of(std::string_view record_id) const;
  std::string_view id(std::uint32_t client) const { return text(clients_[client].id); }
  std::string_view name(std::uint32_t client) const { return text(clients_[client].name); }
  // Whether the text is UTF-8: an aggregate of the texts cannot be read back
  // when one is not, and a list that names the client fails as it then fails.
  bool id_readable(std::uint32_t client) const { return clients_[client].id_readable; }
  bool name_readable(std::uint32_t client) const { return clients_[client].name_readable; }

 private:
  struct Span {
    std::size_t at;
    std::size_t size;
  };
  struct Client {
    Span id;
    Span name;
    bool id_readable;
    bool name_readable;
  };
  std::string_view text(Span s) const { return std::string_view(text_).substr(s.at, s.size); }

  std::string text_;         // every client's id and name, one after the other
  std::string record_text_;  // the id of every record with links
  std::vector<Client> clients_;
  std::vector<std::uint32_t> links_;  // the client of every link, in order
  std::vector<std::size_t> starts_;   // where each record's links start in links_, then their end
  std::unordered_map<std::string_view, std::uint32_t> records_;  // a record's id to its number
};

// One text per record of a long list (a case's next hearing), read beside the
// list from rows of (record id, text) with each record's rows together: the
// first row of a record gives its text, and a record without a row has none.
class TextOfRecord {
 public:
  Status read(Statement& rows);
  std::optional<std::string_view> of(std::string_view record_id) const;

 private:
  std::string text_;  // every record's id, then its text
  std::unordered_map<std::string_view, std::string_view> of_;
};

}  // namespace tavrilo::db
