/*
 * Streams a JSON array: Add writes the opening before the first element, the destructor closes and
 * flushes.
 */
#include "cli/json.h"

CliJsonArray::~CliJsonArray() {
  out_ << (any_ ? "\n]" : head_ + "[]") << tail_ << '\n' << std::flush;
}

void CliJsonArray::Add(const CliJson& element) {
  out_ << (any_ ? ",\n" : head_ + "[\n")
       << element.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  any_ = true;
}
