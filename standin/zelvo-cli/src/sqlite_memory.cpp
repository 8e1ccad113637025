#include "sqlite_memory.hpp"

#include <sqlite3.h>

namespace zelvo::sql {

namespace {
sqlite3_mem_methods base{};
thread_local ThreadBudget* current = nullptr;
}  // namespace

// Allocations are charged to the thread that makes them and credited to the thread that frees them.
// SQLite frees a connection's memory on the thread that closes it, which for a query is its own, so
// the count of a query's thread is what its statement holds; a block freed elsewhere only leaves a
// budget a little looser, never a pointer to a budget that is gone.
struct BudgetAccess {
  static bool fits(ThreadBudget& budget, std::int64_t more) {
    if (budget.used_ + more <= budget.limit_) return true;
    budget.exceeded_ = true;
    return false;
  }
  static void charge(ThreadBudget& budget, std::int64_t bytes) { budget.used_ += bytes; }

  static void* malloc(int bytes) {
    auto* budget = current;
    if (budget && !fits(*budget, base.xRoundup(bytes))) return nullptr;
    void* block = base.xMalloc(bytes);
    if (block && budget) charge(*budget, base.xSize(block));
    return block;
  }
  static void free(void* block) {
    if (current) charge(*current, -base.xSize(block));
    base.xFree(block);
  }
  static void* realloc(void* block, int bytes) {
    auto* budget = current;
    if (!budget) return base.xRealloc(block, bytes);
    std::int64_t before = block ? base.xSize(block) : 0;
    if (!fits(*budget, base.xRoundup(bytes) - before)) return nullptr;
    void* moved = base.xRealloc(block, bytes);
    if (moved) charge(*budget, base.xSize(moved) - before);
    return moved;
  }
  static int size(void* block) { return base.xSize(block); }
  static int roundup(int bytes) { return base.xRoundup(bytes); }
  static int init(void*) { return base.xInit(base.pAppData); }
  static void shutdown(void*) { base.xShutdown(base.pAppData); }
};

bool install_thread_budgets() {
  static const bool installed = [] {
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &base) != SQLITE_OK) return false;
    static sqlite3_mem_methods counting{
        &BudgetAccess::malloc,  &BudgetAccess::free, &BudgetAccess::realloc,  &BudgetAccess::size,
        &BudgetAccess::roundup, &BudgetAccess::init, &BudgetAccess::shutdown, nullptr};
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &counting) == SQLITE_OK;
  }();
  return installed;
}

ThreadBudget::ThreadBudget(std::int64_t bytes) : limit_(bytes), outer_(current) { current = this; }

ThreadBudget::~ThreadBudget() { current = outer_; }

}  // namespace zelvo::sql
