#include "db/linked_names.h"

#include "db/rows.h"
#include "db/text_fold.h"

namespace tavrilo::db {

Status LinkedNames::read(Statement& clients, Statement& links) {
  // The texts go into one buffer as they are read; the maps of views into it
  // are made once it no longer grows.
  QX_TRY(for_each_row(clients, [&](const Statement& row) {
    const std::string_view id = row.column_text_view(0);
    const std::string_view name = row.column_text_view(1);
    clients_.push_back({{text_.size(), id.size()},
                        {text_.size() + id.size(), name.size()},
                        is_valid_utf8(id),
                        is_valid_utf8(name)});
    text_ += id;
    text_ += name;
  }));
  std::unordered_map<std::string_view, std::uint32_t> client_of;
  client_of.reserve(clients_.size());
  for (std::size_t i = 0; i < clients_.size(); ++i)
    client_of.emplace(text(clients_[i].id), static_cast<std::uint32_t>(i));

  // The records' ids go into a buffer of their own: the map above holds views into the first.
  std::vector<Span> record_ids;
  auto record_text = [&](Span s) { return std::string_view(record_text_).substr(s.at, s.size); };
  QX_TRY(for_each_row(links, [&](const Statement& row) {
    const auto client = client_of.find(row.column_text_view(1));
    if (client == client_of.end()) return;
    const std::string_view record = row.column_text_view(0);
    if (record_ids.empty() || record_text(record_ids.back()) != record) {
      record_ids.push_back({record_text_.size(), record.size()});
      record_text_ += record;
      starts_.push_back(links_.size());
    }
    links_.push_back(client->second);
  }));
  starts_.push_back(links_.size());
  records_.reserve(record_ids.size());
  for (std::size_t i = 0; i < record_ids.size(); ++i) records_.emplace(record_text(record_ids[i]), static_cast<std::uint32_t>(i));
  return {};
}

std::span<const std::uint32_t> LinkedNames::of(std::string_view record_id) const {
  const auto found = records_.find(record_id);
  if (found == records_.end()) return {};
  return std::span<const std::uint32_t>(links_).subspan(starts_[found->second],
                                                        starts_[found->second + 1] - starts_[found->second]);
}

Status TextOfRecord::read(Statement& rows) {
  struct Entry {
    std::size_t at, id_size, text_size;
  };
  std::vector<Entry> entries;
  QX_TRY(for_each_row(rows, [&](const Statement& row) {
    const std::string_view id = row.column_text_view(0);
    if (!entries.empty() && std::string_view(text_).substr(entries.back().at, entries.back().id_size) == id) return;
    const std::string_view text = row.column_text_view(1);
    entries.push_back({text_.size(), id.size(), text.size()});
    text_ += id;
    text_ += text;
  }));
  of_.reserve(entries.size());
  const std::string_view all = text_;
  for (const Entry& e : entries) of_.emplace(all.substr(e.at, e.id_size), all.substr(e.at + e.id_size, e.text_size));
  return {};
}

std::optional<std::string_view> TextOfRecord::of(std::string_view record_id) const {
  const auto found = of_.find(record_id);
  if (found == of_.end()) return std::nullopt;
  return found->second;
}

}  // namespace tavrilo::db
