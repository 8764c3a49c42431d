#pragma once
// JSON output through nlohmann/json, with keys in the order they are set and
// single-precision numbers, which it writes in their shortest form that reads
// back to the same float.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lodewise::command {

using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

// Indented by two, UTF-8; bytes that are not UTF-8 are replaced, never thrown over.
inline std::string jsonText(const Json& value) {
  return value.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace) + "\n";
}

}  // namespace lodewise::command
