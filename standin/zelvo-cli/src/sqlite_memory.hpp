#pragma once
#include <cstdint>

// SQLite has one heap for the whole process, and its own heap limits are for the whole process too:
// a caller's query that filled them would make the session store's writes fail as well. So SQLite's
// allocations are counted per thread instead, and a thread that runs a caller's query holds a budget
// of its own: past it, SQLite's allocations on that thread fail and its statement ends with
// SQLITE_NOMEM, while every other connection goes on as before.
namespace zelvo::sql {

// Puts the counting allocator under SQLite. Only possible before SQLite is first used (call it at the
// start of main); false when it was too late, and budgets then limit nothing.
bool install_thread_budgets();

// The budget of the current thread while this object lives.
class ThreadBudget {
 public:
  explicit ThreadBudget(std::int64_t bytes);
  ~ThreadBudget();
  ThreadBudget(const ThreadBudget&) = delete;
  ThreadBudget& operator=(const ThreadBudget&) = delete;
  // True once an allocation was refused for going past the budget.
  bool exceeded() const { return exceeded_; }

 private:
  friend struct BudgetAccess;
  std::int64_t limit_;
  std::int64_t used_ = 0;
  bool exceeded_ = false;
  ThreadBudget* outer_;
};

}  // namespace zelvo::sql
