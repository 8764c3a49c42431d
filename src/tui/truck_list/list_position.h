#pragma once
// Which line of a long list is selected and which stands at the top of the
// page that shows it, and how the moving keys change them. The selected line
// is always on the page.

#include <string>

namespace lodewise {

class ListPosition {
 public:
  ListPosition(int lineCount, int pageSize);

  int selected() const { return selected_; }
  int top() const { return top_; }

  // Up, Down, PgUp, PgDn, Home and End; false for any other key. Up on the
  // first line and Down on the last stay where they are.
  bool move(const std::string& key);
  // Selects a line, turning the page only as far as it needs to.
  void select(int line);

 private:
  void keepOnPage();

  int lineCount_;
  int pageSize_;
  int selected_ = 0;
  int top_ = 0;
};

}  // namespace lodewise
