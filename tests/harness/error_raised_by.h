#pragma once
// The number of the ProgramError that f raises; 0 when it returns normally.

#include "core/error.h"

namespace lodewise::testing {

template <class F>
int errorRaisedBy(F&& f) {
  try {
    f();
  } catch (const ProgramError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace lodewise::testing
