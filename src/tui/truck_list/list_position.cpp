/*
 * Works out the selected line and the page's top line, both counted from 0, for a list of fixed
 * length. move picks the new place for a key, select clamps a line into the list, and both end in
 * keepOnPage, which shifts the top only when the selection has left the page.
 */
#include "tui/truck_list/list_position.h"

#include <algorithm>

#include "tui/console/keys.h"

namespace lodewise {

ListPosition::ListPosition(int lineCount, int pageSize)
    : lineCount_(std::max(lineCount, 0)), pageSize_(std::max(pageSize, 1)) {}

bool ListPosition::move(const std::string& key) {
  const int last = std::max(lineCount_ - 1, 0);
  const int lastTop = std::max(lineCount_ - pageSize_, 0);
  if (key == keys::up) {
    select(selected_ - 1);
  } else if (key == keys::down) {
    select(selected_ + 1);
  } else if (key == keys::extended(keys::kPageUpScan)) {
    // The page turns whole, and the selection keeps its place on it.
    top_ = std::max(top_ - pageSize_, 0);
    selected_ = std::max(selected_ - pageSize_, 0);
  } else if (key == keys::extended(keys::kPageDownScan)) {
    top_ = std::min(top_ + pageSize_, lastTop);
    selected_ = std::min(selected_ + pageSize_, last);
  } else if (key == keys::extended(keys::kHomeScan)) {
    select(0);
  } else if (key == keys::extended(keys::kEndScan)) {
    select(last);
  } else {
    return false;
  }
  keepOnPage();
  return true;
}

void ListPosition::select(int line) {
  selected_ = std::clamp(line, 0, std::max(lineCount_ - 1, 0));
  keepOnPage();
}

void ListPosition::keepOnPage() {
  if (selected_ < top_) top_ = selected_;
  if (selected_ >= top_ + pageSize_) top_ = selected_ - pageSize_ + 1;
}

}  // namespace lodewise
