/*
 * Builds the valid entries for a rule set's valid record: the shipped CSV tells which fields have
 * a list, and each of those is paired with the record's own value.
 */
#include "valid_records.h"

#include <set>
#include <sstream>

#include "e2e.h"

std::vector<ListEntry> minimal_valid_entries(const RecordDefinition &definition,
                                             const char *const *record) {
  std::set<std::string> lists;
  std::istringstream shipped(shipped_file(std::string(definition.record_code) + "va.csv"));
  // The set keeps one name per list, however many codes it has.
  for (std::string line; std::getline(shipped, line);) lists.insert(line.substr(0, line.find(',')));
  std::vector<ListEntry> entries;
  for (uint32_t i = 0; i < definition.field_count; ++i)
    if (lists.count(definition.fields[i].name))
      entries.push_back(ListEntry{definition.fields[i].name, record[i]});
  return entries;
}

std::string valid_entries_text(const std::vector<ListEntry> &entries) {
  std::string text;
  for (const ListEntry &e : entries) text += e.list + "," + e.code + ",x\n";
  return text;
}
