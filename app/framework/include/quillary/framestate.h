// The menu and toolbar swap of the main and child frames as a state machine over resource
// ids, free of any toolkit: the frame's one toolbar is reloaded with the id of whatever is
// active, and the main frame's own come back when the last child closes.
#pragma once

#include <quillary.h>

// What the window layer does when the state changes.
class QUILLARY_API CQBFrameUi {
public:
  virtual ~CQBFrameUi() = default;
  virtual void SetFrameMenu(unsigned id, bool withWindowMenu) = 0;
  virtual void LoadToolBar(unsigned id) = 0;
  // The zero-size message: the frame lays out its bars again.
  virtual void RecalcLayout() {}
  virtual void RefreshWindowMenu() {}
};

class QUILLARY_API CQBFrameState {
public:
  explicit CQBFrameState(CQBFrameUi* ui = nullptr) : m_ui(ui) {}
  void SetUi(CQBFrameUi* ui) { m_ui = ui; }

  // The main frame's LoadFrame: its menu, toolbar and title resource.
  void LoadFrame(unsigned id);
  unsigned GetFrameId() const { return m_frameId; }

  // The main frame's OnUpdateFrameMenu: hands over to the active child (its resource id),
  // or without one (childId 0) sets the given menu or the frame's own.
  void FrameUpdateMenu(unsigned activeChildId, unsigned menu = 0);
  // The child frame's OnUpdateFrameMenu: activating puts in the child's menu (menu 0: its
  // template's, the child's id) and toolbar; the last child deactivating with no window
  // being activated brings back the frame's; anything else refreshes the window menu.
  void ChildUpdateMenu(unsigned childId, bool activate, bool otherWindowActivating, unsigned menu = 0);

  unsigned GetMenu() const { return m_menu; }
  unsigned GetToolBar() const { return m_toolbar; }
  bool HasWindowMenu() const { return m_windowMenu; }
  int GetToolBarLoads() const { return m_toolbarLoads; }

private:
  void Apply(unsigned menu, bool windowMenu, unsigned toolbar);

  CQBFrameUi* m_ui = nullptr;
  unsigned m_frameId = 0;
  unsigned m_menu = 0;
  unsigned m_toolbar = 0;
  bool m_windowMenu = false;
  int m_toolbarLoads = 0;
};
