// The string table entries that the user can see.
#include "res/string_table.h"

#include <algorithm>
#include <iterator>

namespace {

struct StringResource {
  int id;
  std::string_view text;
};

// Sorted by id.
constexpr StringResource kStrings[] = {
    {128, "Morlin\n\nMorlin\n\n\nMorlin.Document\nMorlin Document"},
    {32778, "Start exporting\nStart Exporting"},
    {32779, "Show the tables and options of a job file\nOpen Job"},
    {32780, "Write the chosen tables and options to a job file for morlin-export\nSave Job"},
    {32781,
     "Put the morlin-export command that does this export on the Clipboard\nCopy "
     "Command Line"},
    {57344, "Morlin"},
    {57345, "Ready"},
    {57634, "Copy the selection and put it on the Clipboard\nCopy"},
    {57635, "Cut the selection and put it on the Clipboard\nCut"},
    {57637, "Insert Clipboard contents\nPaste"},
    {57643, "Undo the last action\nUndo"},
    {57664, "Display program information, version number and copyright\nAbout"},
    {57665, "Quit the application; prompts to save documents\nExit"},
    {57680, "Switch to the next window pane\nNext Pane"},
    {57681, "Switch back to the previous window pane\nPrevious Pane"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59139, "SCRL"},
    {61184, "Change the window size"},
    {61185, "Change the window position"},
    {61186, "Reduce the window to an icon"},
    {61187, "Enlarge the window to full size"},
    {61188, "Switch to the next document window"},
    {61189, "Switch to the previous document window"},
    {61190, "Close the active window and prompts to save the documents"},
    {61202, "Restore the window to normal size"},
    {61203, "Activate Task List"},
};

static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const StringResource& a, const StringResource& b) {
                               return a.id < b.id;
                             }),
              "the string table is searched by halves");

}  // namespace

std::string_view LoadResourceString(int id) {
  const auto* found =
      std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                       [](const StringResource& entry, int wanted) { return entry.id < wanted; });
  if (found == std::end(kStrings) || found->id != id) return {};
  return found->text;
}

std::string_view CommandPrompt(int commandId) {
  std::string_view text = LoadResourceString(commandId);
  return text.substr(0, text.find('\n'));
}

std::string_view CommandTip(int commandId) {
  std::string_view text = LoadResourceString(commandId);
  std::size_t newline = text.find('\n');
  if (newline == std::string_view::npos) return {};
  return text.substr(newline + 1);
}
