/*
 * Records each call, then answers it from the representations map. A find keeps the matched text
 * in found_ and a read copies from there, so the find has to come first.
 */
#include "tests/support/scripted_system_manager.h"

#include <cstring>
#include <iterator>

namespace tarvo::test {
namespace {

constexpr uint16_t NotFound = 1;

}  // namespace

uint16_t ScriptedSystemManager::Service(uint16_t function, const SmArguments& args) {
  calls.push_back(function);
  arguments.push_back(args);
  if (function == SmOpenClipboard) return nOpenResult;
  if (function == SmFindRepresentation) {
    const auto it = representations.find(args.pszName);
    if (it == representations.end()) return NotFound;
    found_ = it->second;
    *args.pnIndexOut = static_cast<uint16_t>(std::distance(representations.begin(), it));
    *args.pnLengthOut = static_cast<uint16_t>(found_.size());
    return 0;
  }
  if (function == SmReadRepresentation) {
    // The smaller size wins: nLength 4 with a 10-byte text copies 4 bytes.
    const size_t count = args.nLength < found_.size() ? args.nLength : found_.size();
    std::memcpy(args.pbyBuffer, found_.data(), count);
  }
  return 0;
}

}  // namespace tarvo::test
