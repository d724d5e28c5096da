// The editor's file commands: the question before edits are dropped, New,
// Open, Save and Validate, and the validation of every page.

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "dialogs.h"
#include "editor.h"
#include "pages.h"
#include "platform/messages.h"

namespace trackel3d {

namespace {

// Carries out the file commands on the editor's state: dropped edits are asked about, views are
// emptied and filled from a TklModel, and the rows are written back through a new one. Opening
// reads the model, lets the page readers fill the views in turn and frees it; saving validates,
// runs the page writers in the same order, asks for a name if needed and writes. Both stop at the
// first status other than kPageOk. The modified flag ties them together: a successful save or a
// refusal to save clears it, and the discard question looks at it.
void Box(const std::string &text, const char *caption, platform::MessageIcon icon) {
  platform::Messages().Show(text, caption, platform::MessageButtons::Ok, icon);
}

// While it lives, every box goes on to the sink that was in use; the
// reader's parse error box gets the path of the file it is about.
class PathInParseErrors : public platform::MessageSink {
  // Calls `f` with the previous sink (the default one when there was none).
  template <class F> auto Previous(F f) {
    // A sink that was in use can be called directly, with this one left installed.
    if (previous_)
      return f(*previous_);
    // With no earlier sink, the default one is reached by uninstalling this one for the length of
    // the call; otherwise the box would be forwarded back to this object.
    platform::SetMessageSink(nullptr);
    struct Back {
      platform::MessageSink *self;
      // Runs after `f` has produced its result, and also when `f` throws, so later boxes of the
      // same read still pass through here.
      ~Back() { platform::SetMessageSink(self); }
    } back{this};
    return f(platform::Messages());
  }

  std::string path_;
  // Null when no sink was set before; Previous and the destructor both handle that.
  platform::MessageSink *previous_;

public:
  // Installs itself on construction, so the object's scope is exactly the time in which boxes are
  // redirected.
  explicit PathInParseErrors(std::string path)
      : path_(std::move(path)), previous_(platform::SetMessageSink(this)) {}
  // Puts back the sink found at construction, so lifetimes of nested sinks must end in reverse
  // order.
  ~PathInParseErrors() override { platform::SetMessageSink(previous_); }
  // A copy would restore the old sink a second time, at the end of its own life.
  PathInParseErrors(const PathInParseErrors &) = delete;
  PathInParseErrors &operator=(const PathInParseErrors &) = delete;

  platform::MessageResult Show(std::string_view text, std::string_view caption,
                               platform::MessageButtons buttons,
                               platform::MessageIcon icon) override {
    // The caption is what marks the reader's parse error box; text under another caption goes on
    // unchanged.
    const std::string shown =
        caption == "Tessik" ? std::string(text) + "\n" + path_ : std::string(text);
    return Previous(
        [&](platform::MessageSink &sink) { return sink.Show(shown, caption, buttons, icon); });
  }
  void Status(int pane, std::string_view text) override {
    Previous([&](platform::MessageSink &sink) { sink.Status(pane, text); });
  }
  void Beep(int hertz, int milliseconds) override {
    Previous([&](platform::MessageSink &sink) { sink.Beep(hertz, milliseconds); });
  }
  void WaitCursor(bool on) override {
    Previous([&](platform::MessageSink &sink) { sink.WaitCursor(on); });
  }
};

}  // namespace

// Zero also falls to the last text, so call it only with the status of a failure.
const char* tk3d_LoadFailureText(int status) {
  switch (status) {
    case 1: return "TklLoad() failed - memory allocation failed";
    case 2: return "TklLoad() failed - fileset not found";
    case 3: return "TklLoad() failed - parsing errors";
    default: return "TklLoad() failed - other";
  }
}

// Stops at the first page that fails, so pages after it add no messages in that run. The list is
// cleared first and therefore holds this run's messages only.
int tk3d_ValidateAll(Tk3dLocals& locals, int allowWarnings) {
  tk3d_ClearMessages(locals.messages);
  return tk3d_HalValidate(locals, allowWarnings) && tk3d_LayerValidate(locals, allowWarnings) &&
                 tk3d_ValValidate(locals, allowWarnings) && tk3d_XsectValidate(locals) &&
                 tk3d_PlaceValidate(locals, allowWarnings) && tk3d_SlopeValidate(locals)
             ? 1
             : 0;
}

// Replaces counts below 1 and keeps all others: a station count of 0 becomes 3, while 2 stays 2.
// There is no upper limit.
void tk3d_RepairDecimals(TklDecimals& d) {
  for (int* count : {&d.offsetDecimals, &d.intervalDecimals, &d.stationDecimals, &d.northingDecimals,
                     &d.eastingDecimals, &d.elevationDecimals})
    if (*count < 1) *count = 3;
  for (int* count : {&d.radiusDecimals, &d.spiralDecimals, &d.thicknessDecimals})
    if (*count < 1) *count = 4;
  if (d.slopeDecimals < 1) d.slopeDecimals = 5;
}

// Works only where two grids stand side by side. Both views get the same `activeSide`, 1 for left
// and 0 for right, so they agree on which one has the focus.
void Tk3dEditor::OnGridFocus(int controlId) {
  Tk3dView* left = locals_.current;
  Tk3dView* right = locals_.second;
  if (!left || !right || (controlId != kLeftCells && controlId != kRightCells)) return;
  const bool isLeft = controlId == kLeftCells;
  left->activeSide = right->activeSide = isLeft ? 1 : 0;
  Tk3dView* other = isLeft ? right : left;
  // The grid that lost the focus is redrawn after the flag has changed, so that it can show its
  // new state.
  if (other->grid) other->grid->Redraw();
  copyText_ = isLeft ? ">> &Copy >>" : "<< &Copy <<";
  Tk3dView* view = isLeft ? left : right;
  if (view->grid) view->grid->SetCurrentCell(view->currentRow, view->currentColumn);
  ui_.Repaint();
}

// Returns 1 when the caller may go on and drop the rows, 0 when the set must stay as it is. An
// unmodified set is not asked about.
int tk3d_ConfirmDiscard(Tk3dEditor& e, int command) {
  if (e.locals_.modified) {
    const platform::MessageResult answer = platform::Messages().Show(
        "Save previous fileset?", "Trackel 3D Set Save", platform::MessageButtons::YesNoCancel,
        platform::MessageIcon::Question);
    if (answer == platform::MessageResult::Yes) {
      // The edits are dropped only once they are on disk.
      if (tk3d_SaveFileSet(e, command) != 0) return 0;
    } else if (answer == platform::MessageResult::No) {
      e.locals_.modified = 0;
    } else {
      // Cancel, or any answer other than Yes and No, leaves the edits and the template names
      // untouched.
      return 0;
    }
  }
  e.locals_.templateNames.clear();
  return 1;
}

// Empties the rows and the undo data of every view first, then lets each page put its starting
// rows back into the empty list.
void Tk3dEditor::ClearViews() {
  for (Tk3dView& view : locals_.views) {
    view.rows.Clear();
    view.undo.Clear();
  }
  for (int index : {kViewMain, kViewHal, kViewVal, kViewXsect, kViewPlaceLeft, kViewPlaceRight, kViewSlopeLeft,
                    kViewSlopeRight}) {
    Tk3dView& view = locals_.views[index];
    view.page->Reset(view);
    view.currentRow = 0;
    view.currentColumn = 0;
    // Counted after Reset, so that the grid includes the rows Reset has put in.
    if (view.grid) view.grid->SetRowCount(view.rows.Count());
  }
  copyChecked_ = false;
}

// ShowView comes before SetupColumns, which works on `current` and needs it to be the horizontal
// view by then.
void Tk3dEditor::ShowFirstPage() {
  ArrangeGrids(kPageHal);
  ShowView(kCmdViewHal);
  SetupColumns(*locals_.current, kCmdViewHal);
}

// Asks nothing before it clears the rows; tk3d_ConfirmDiscard has to come first. The path
// "noname.tkl" doubles as the mark by which tk3d_SaveFileSet knows that a name is still needed.
void tk3d_NewFileSet(Tk3dEditor& e) {
  e.ClearViews();
  e.locals_.path = "noname.tkl";
  e.locals_.fileName = "noname.tkl";
  e.ShowFirstPage();
  e.ui_.Repaint();
}

// A null `name` brings up the file dialog. False means that the dialog gave no file or no model
// could be read; true means that a model was read, even if a page reader stopped and the failure
// box was shown.
bool tk3d_OpenFileSet(Tk3dEditor& e, const char* name) {
  std::string path;
  std::string file;
  if (!name) {
    char pathBuffer[260] = "*.tkl";
    char nameBuffer[260] = "";
    if (!TklGetOpenFileName(nullptr, pathBuffer, sizeof pathBuffer, nameBuffer, sizeof nameBuffer, ".")) return false;
    path = pathBuffer;
    file = nameBuffer;
  } else {
    path = file = name;
  }
  const std::string title = "Trackel 3D Editor - " + file + " - Horizontal Alignment";
  e.locals_.spiralMode = 1;
  e.locals_.verticalCurveMode = 1;
  e.locals_.crossSlopeMode = 1;
  int32_t readStatus = 0;
  TklModel *model = nullptr;
  {
    // The block ends the redirection right after the read, so the failure box further down does
    // not pass through it.
    const PathInParseErrors naming(path);
    model = TklRead(path.c_str(), &e.locals_.decimals, &readStatus);
  }
  // Path, file name and title are still those of the earlier set here, as they are assigned only
  // once a model exists.
  if (!model) return false;
  e.locals_.path = path;
  e.locals_.fileName = file;
  // Each reader runs only if the one before succeeded, so `status` keeps the first failure for the
  // box below.
  int status = tk3d_LayerFromModel(&e.locals_, model);
  if (status == kPageOk) status = tk3d_HalFromModel(&e.locals_, model);
  if (status == kPageOk) status = tk3d_ValFromModel(&e.locals_, model);
  if (status == kPageOk) status = tk3d_XsectFromModel(&e.locals_, model);
  if (status == kPageOk) status = tk3d_PlaceFromModel(&e.locals_, model);
  if (status == kPageOk) status = tk3d_SlopeFromModel(&e.locals_, model);
  TklFree(model);
  // A reader that stopped leaves its view without the trailing row to type into.
  for (Tk3dView& view : e.locals_.views)
    if (view.rows.Count() == 0) view.page->Reset(view);
  if (status != kPageOk) Box(tk3d_LoadFailureText(status), "Error Message", platform::MessageIcon::None);
  e.title_ = title;
  return true;
}

// A null or empty name leaves the editor as it is. The views are cleared before the read, so after
// a failed one the first page shows its starting rows.
void tk3d_OpenStartFile(Tk3dEditor& e, const char* name) {
  if (!name || !*name) return;
  e.ClearViews();
  e.ShowFirstPage();
  tk3d_OpenFileSet(e, name);
  tk3d_RepairDecimals(e.locals_.decimals);
  // Shown a second time because the rows have been replaced since ShowFirstPage; the grid then
  // gets the new row count before its cell is set.
  e.ShowView(kCmdViewHal);
  Tk3dView& view = *e.locals_.current;
  view.currentRow = 0;
  if (view.grid) {
    view.grid->SetRowCount(view.rows.Count());
    view.grid->SetCurrentCell(0, view.currentColumn);
  }
}

// Returns kPageOk only when the set was written. The model is complete before a name is asked for,
// so a page writer's refusal comes without a file dialog.
int tk3d_SaveFileSet(Tk3dEditor& e, int command) {
  // With `keepGoing` set, errors are shown but do not prevent saving, so unfinished work can be
  // stored.
  tk3d_Validate(e, 1, 1);
  const bool needName = e.locals_.path == "noname.tkl" || command == kCmdSaveAs;
  TklModel* model = TklAlloc(0);
  int status = model ? kPageOk : kPageInsertRefused;
  if (status == kPageOk) status = tk3d_LayerToModel(&e.locals_, model);
  if (status == kPageOk) status = tk3d_HalToModel(&e.locals_, model);
  if (status == kPageOk) status = tk3d_ValToModel(&e.locals_, model);
  if (status == kPageOk) status = tk3d_XsectToModel(&e.locals_, model);
  if (status == kPageOk) status = tk3d_PlaceToModel(&e.locals_, model);
  if (status == kPageOk) status = tk3d_SlopeToModel(&e.locals_, model);
  if (needName && status == kPageOk) {
    const std::string& current = e.locals_.path;
    // Splits the path into the dialog's folder and suggested name: "jobs/line.tkl" gives "jobs/"
    // and "line", while "noname.tkl" gives an empty folder and "noname".
    const std::size_t slash = current.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : current.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? current : current.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.erase(dot);
    char pathBuffer[256] = {};
    char nameBuffer[260] = {};
    // string::copy writes no terminator; the zeroed buffer and the byte held back supply it, and a
    // longer name is cut to 255 characters.
    base.copy(pathBuffer, sizeof pathBuffer - 1);
    if (TklGetSaveFileName(nullptr, pathBuffer, sizeof pathBuffer, nameBuffer, sizeof nameBuffer, folder.c_str())) {
      e.locals_.path = pathBuffer;
      e.locals_.fileName = nameBuffer;
    } else {
      status = kPageNoState;
    }
  }
  int writeError = 0;
  if (status == kPageOk) {
    // Cleared so that a value left by an earlier call is not reported as the reason of this
    // failure.
    errno = 0;
    if (!TklWrite(e.locals_.path.c_str(), model, &e.locals_.decimals, 0)) {
      // Taken at once, before TklFree or a message box can change errno.
      writeError = errno;
      status = kPageInsertRefused;
    }
  }
  TklFree(model);
  if (status == kPageOk) {
    e.title_ = "Trackel 3D Editor - " + e.locals_.fileName;
    e.ui_.Repaint();
    Box("Fileset written.", "Trackel 3D Set Save", platform::MessageIcon::Warning);
    // Cleared only after a successful write, so a failed save still brings the question before the
    // edits are dropped.
    e.locals_.modified = 0;
  } else if (status == kPageNoState) {
    Box("Unable to open fileset for writing.", "Error Message", platform::MessageIcon::Error);
  } else {
    // A page writer's refusal (a full table) is a set not written as well;
    // only a failed write has a reason of the system's.
    std::string text = "Unable to write to fileset.\n" + e.locals_.path;
    if (writeError != 0)
      text += std::string(": ") + std::strerror(writeError);
    Box(text, "Error Message", platform::MessageIcon::Error);
  }
  return status;
}

// `keepGoing` suppresses the box for a valid set and makes the result 1 regardless; the errors
// dialog appears in either case when validation fails.
int tk3d_Validate(Tk3dEditor& e, int allowWarnings, int keepGoing) {
  const int valid = tk3d_ValidateAll(e.locals_, allowWarnings);
  if (valid) {
    if (!keepGoing) Box("Valid alignment", "Check Alignment", platform::MessageIcon::Warning);
  } else {
    ErrorsDialog dialog(e.locals_);
    e.ui_.RunDialog(dialog);
  }
  e.ui_.Repaint();
  return keepGoing || valid ? 1 : 0;
}

}  // namespace trackel3d
