// Recursive file finder: collects the names of all files with a given
// extension in a folder and its sub-folders into a sorted list.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CFileFindExt {
 public:
  // Pending folders the breadth-first search can hold: a ring of this many
  // slots, one of which always stays free.
  static constexpr int kQueueSlots = 4160;
  static constexpr const char* kQueueFullMessage = "Too more folders in the same path!";
  // Reported (with the names) when entries that are not regular files were left out.
  static constexpr const char* kNotRegularMessage = "These are not regular files and are left out:";

  CFileFindExt() = default;
  ~CFileFindExt() = default;

  // Appends the name (without folder) of every file found in `folder` and
  // its sub-folders whose name matches `extension` to Results(), and its
  // path below `folder` ("sub/es.lug"; the name alone for a file of
  // `folder` itself) to Paths() at the same place, then sorts both by name.
  // "*.*" matches every file; otherwise a name matches when its last three
  // characters equal the extension's last three without regard to case
  // ("*.lug" matches "plug" and "x.LUG", not "x.lugx").
  // Links to folders are neither followed nor listed (so a cycle of links
  // cannot make the search loop); `folder` itself may be a link. A folder that
  // is missing or unreadable adds nothing. The caller empties the list first.
  // Returns true on completion; false when more folders were pending than
  // the queue holds: the message handler is shown kQueueFullMessage and the
  // names collected so far stay in the list, unsorted.
  bool Search(const std::string& folder, const std::string& extension);

  // Sorts the list ascending by name without regard to ASCII case; equal
  // names keep their order. Paths() follows it.
  void SortResults();

  // Empties the names and the paths.
  void Clear() {
    results_.clear();
    paths_.clear();
  }

  std::vector<std::string>& Results() { return results_; }
  const std::vector<std::string>& Results() const { return results_; }
  // The path below the searched folder of result i < Results().size():
  // "sub/es.lug", the name alone for a file of the folder itself or for a
  // name placed in Results() by hand.
  const std::string& PathOf(std::size_t i) const { return paths_.size() == results_.size() ? paths_[i] : results_[i]; }
  // Every result's path, in the order of Results().
  std::vector<std::string> Paths() const { return paths_.size() == results_.size() ? paths_ : results_; }

  // Shows a message to the user (a message box with an OK button in the
  // programs). Without one the text goes to standard error.
  void SetMessageHandler(std::function<void(const std::string&)> handler) { message_handler_ = std::move(handler); }

 private:
  // Names placed in (or taken out of) Results() by hand become their own
  // paths.
  void SyncPaths() {
    if (paths_.size() != results_.size()) paths_ = results_;
  }

  std::vector<std::string> results_;
  std::vector<std::string> paths_;
  std::function<void(const std::string&)> message_handler_;
};
