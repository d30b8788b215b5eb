#include "db/linked_names.h"

#include <cstring>
#include <utility>

#include "db/rows.h"
#include "db/text_fold.h"

namespace tavrilo::db {

std::uint64_t TextIndex::hash_of(std::string_view text) {
  // Eight bytes at a time, each word mixed in by a multiplication, the last
  // one read from the text's end (overlapping the one before it), then the
  // bits spread over the whole value (splitmix64's finish): both the slot (the
  // low bits) and the tag (the high half) come from every byte. The library's
  // hash took a list of the office 4% of its instructions, an id at a time.
  constexpr std::uint64_t kMix = 0x9E37'79B9'7F4A'7C15ULL;
  const std::size_t n = text.size();
  std::uint64_t h = (n + 1) * kMix;
  auto mix = [&h](std::uint64_t word) {
    h = (h ^ word) * 0xBF58'476D'1CE4'E5B9ULL;
    h ^= h >> 31;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      mix(word);
    }
    std::uint64_t last;
    std::memcpy(&last, text.data() + n - 8, sizeof last);
    mix(last);
  } else {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    mix(word);
  }
  h ^= h >> 30;
  h *= 0x94D0'49BB'1331'11EBULL;
  return h ^ (h >> 31);
}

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

std::optional<std::uint32_t> TextIndex::find(std::string_view text) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint64_t h = hash_of(text);
  for (std::size_t at = h & mask_;; at = (at + 1) & mask_) {
    const std::uint64_t slot = slots_[at];
    if (slot == 0) return std::nullopt;
    const auto number = static_cast<std::uint32_t>((slot & 0xFFFF'FFFFULL) - 1);
    if ((slot >> 32) == (h >> 32) && texts_[number] == text) return number;
  }
}

Status LinkedNames::read(Statement& clients, Statement& links, Statement* texts) {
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
  bool records_in_order = true;
  auto record_text = [&](Span s) { return std::string_view(record_text_).substr(s.at, s.size); };
  QX_TRY(for_each_row(links, [&](const Statement& row) {
    const std::optional<std::uint32_t> client = client_of.find(row.column_text_view(1));
    if (!client) return;
    const std::string_view record = row.column_text_view(0);
    if (record_ids.empty() || record_text(record_ids.back()) != record) {
      if (!record_ids.empty() && record < record_text(record_ids.back())) records_in_order = false;
      record_ids.push_back({record_text_.size(), record.size()});
      record_text_ += record;
      starts_.push_back(links_.size());
    }
    links_.push_back(*client);
  }));
  starts_.push_back(links_.size());
  if (texts) QX_TRY(read_texts(*texts, record_ids, records_in_order));
  std::vector<std::string_view> records;
  records.reserve(record_ids.size());
  for (const Span s : record_ids) records.push_back(record_text(s));
  records_.build(std::move(records));
  return {};
}

Status LinkedNames::read_texts(Statement& texts, std::vector<Span>& record_ids, bool records_in_order) {
  // Each record's first row, its id and its text one after the other.
  struct Entry {
    Span id;
    Span text;
  };
  std::vector<Entry> entries;
  std::string ids;
  QX_TRY(for_each_row(texts, [&](const Statement& row) {
    const std::string_view id = row.column_text_view(0);
    if (!entries.empty() && std::string_view(ids).substr(entries.back().id.at, entries.back().id.size) == id) return;
    const std::string_view text = row.column_text_view(1);
    if (!entries.empty() && id < std::string_view(ids).substr(entries.back().id.at, entries.back().id.size))
      records_in_order = false;
    entries.push_back({{ids.size(), id.size()}, {texts_text_.size(), text.size()}});
    ids += id;
    texts_text_ += text;
  }));
  const std::size_t linked = record_ids.size();
  texts_.assign(linked, std::nullopt);
  auto linked_id = [&](std::size_t r) {
    return std::string_view(record_text_).substr(record_ids[r].at, record_ids[r].size);
  };
  // Ids in order: one walk through both. Otherwise an index of the linked records.
  TextIndex by_id;
  if (!records_in_order) {
    std::vector<std::string_view> views;
    views.reserve(linked);
    for (std::size_t r = 0; r < linked; ++r) views.push_back(linked_id(r));
    by_id.build(std::move(views));
  }
  std::vector<Entry> unlinked;  // records with a text and no links, added after the linked ones
  std::size_t walk = 0;
  for (const Entry& e : entries) {
    const std::string_view id = std::string_view(ids).substr(e.id.at, e.id.size);
    std::optional<std::size_t> found;
    if (records_in_order) {
      while (walk < linked && linked_id(walk) < id) ++walk;
      if (walk < linked && linked_id(walk) == id) found = walk;
    } else if (const auto r = by_id.find(id)) {
      found = *r;
    }
    if (found) {
      // Of records whose ids are equal, the first is the one found.
      if (!texts_[*found]) texts_[*found] = e.text;
    } else {
      unlinked.push_back(e);
    }
  }
  // The index above holds views into record_text_, which now grows.
  for (const Entry& e : unlinked) {
    record_ids.push_back({record_text_.size(), e.id.size});
    record_text_ += std::string_view(ids).substr(e.id.at, e.id.size);
    starts_.push_back(links_.size());  // no links: it starts and ends where the links end
    texts_.push_back(e.text);
  }
  return {};
}

LinkedNames::Record LinkedNames::find(std::string_view record_id) const {
  const std::optional<std::uint32_t> found = records_.find(record_id);
  if (!found) return {};
  const std::size_t r = *found;
  Record record{std::span<const std::uint32_t>(links_).subspan(starts_[r], starts_[r + 1] - starts_[r]), std::nullopt};
  if (r < texts_.size() && texts_[r]) record.text = std::string_view(texts_text_).substr(texts_[r]->at, texts_[r]->size);
  return record;
}

bool write_readable_text(JsonText& out, std::string_view text) {
  // A writer that failed writes nothing more, so the text is checked on its
  // own; otherwise the writer's own check of it is the one made.
  if (out.failed()) return is_valid_utf8(text);
  out.string(text);
  return !out.failed();
}

}  // namespace tavrilo::db
