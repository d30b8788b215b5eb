#include "db/linked_names.h"

#include <functional>
#include <utility>

#include "db/rows.h"
#include "db/text_fold.h"

namespace tavrilo::db {

std::uint64_t TextIndex::hash_of(std::string_view text) { return std::hash<std::string_view>{}(text); }

void TextIndex::build(std::vector<std::string_view> texts) {
  texts_ = std::move(texts);
  std::size_t size = 16;
  while (size < 2 * texts_.size()) size *= 2;  // at most half full, so probes stay short
  slots_.assign(size, 0);
  mask_ = size - 1;
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    const std::uint64_t h = hash_of(texts_[i]);
    for (std::size_t at = h & mask_;; at = (at + 1) & mask_) {
      const std::uint64_t slot = slots_[at];
      if (slot == 0) {
        slots_[at] = (h & 0xFFFF'FFFF'0000'0000ULL) | (i + 1);
        break;
      }
      if ((slot >> 32) == (h >> 32) && texts_[(slot & 0xFFFF'FFFFULL) - 1] == texts_[i]) break;  // the first stays
    }
  }
}

std::optional<std::uint32_t> TextIndex::find(std::string_view text, std::uint64_t h) const {
  if (slots_.empty()) return std::nullopt;
  for (std::size_t at = h & mask_;; at = (at + 1) & mask_) {
    const std::uint64_t slot = slots_[at];
    if (slot == 0) return std::nullopt;
    const auto number = static_cast<std::uint32_t>((slot & 0xFFFF'FFFFULL) - 1);
    if ((slot >> 32) == (h >> 32) && texts_[number] == text) return number;
  }
}

Status LinkedNames::read(Statement& clients, Statement& links) {
  // The texts go into one buffer as they are read; the maps of views into it
  // are made once it no longer grows.
  QX_TRY(for_each_row(clients, [&](const Statement& row) {
    const std::string_view id = row.column_text_view(0);
    const std::string_view name = row.column_text_view(1);
    clients_.push_back({{text_.size(), id.size()}, {text_.size() + id.size(), name.size()}});
    text_ += id;
    text_ += name;
  }));
  std::vector<std::string_view> client_ids;
  client_ids.reserve(clients_.size());
  for (const Client& c : clients_) client_ids.push_back(text(c.id));
  TextIndex client_of;
  client_of.build(std::move(client_ids));

  // The records' ids go into a buffer of their own: the map above holds views into the first.
  std::vector<Span> record_ids;
  auto record_text = [&](Span s) { return std::string_view(record_text_).substr(s.at, s.size); };
  QX_TRY(for_each_row(links, [&](const Statement& row) {
    const std::optional<std::uint32_t> client = client_of.find(row.column_text_view(1));
    if (!client) return;
    const std::string_view record = row.column_text_view(0);
    if (record_ids.empty() || record_text(record_ids.back()) != record) {
      record_ids.push_back({record_text_.size(), record.size()});
      record_text_ += record;
      starts_.push_back(links_.size());
    }
    links_.push_back(*client);
  }));
  starts_.push_back(links_.size());
  std::vector<std::string_view> records;
  records.reserve(record_ids.size());
  for (const Span s : record_ids) records.push_back(record_text(s));
  records_.build(std::move(records));
  return {};
}

std::span<const std::uint32_t> LinkedNames::of(std::string_view record_id, std::uint64_t hash) const {
  const std::optional<std::uint32_t> found = records_.find(record_id, hash);
  if (!found) return {};
  return std::span<const std::uint32_t>(links_).subspan(starts_[*found], starts_[*found + 1] - starts_[*found]);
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
  const std::string_view all = text_;
  std::vector<std::string_view> ids;
  ids.reserve(entries.size());
  texts_.reserve(entries.size());
  for (const Entry& e : entries) {
    ids.push_back(all.substr(e.at, e.id_size));
    texts_.push_back(all.substr(e.at + e.id_size, e.text_size));
  }
  ids_.build(std::move(ids));
  return {};
}

std::optional<std::string_view> TextOfRecord::of(std::string_view record_id, std::uint64_t hash) const {
  const std::optional<std::uint32_t> found = ids_.find(record_id, hash);
  if (!found) return std::nullopt;
  return texts_[*found];
}

bool write_readable_text(JsonText& out, std::string_view text) {
  // A writer that failed writes nothing more, so the text is checked on its
  // own; otherwise the writer's own check of it is the one made.
  if (out.failed()) return is_valid_utf8(text);
  out.string(text);
  return !out.failed();
}

}  // namespace tavrilo::db
