/*
 * Tracks which menu and toolbar the frame shows as child windows come and go, and passes each
 * change to the user interface if one is attached.
 */
#include <quillary/framestate.h>

void CQBFrameState::LoadFrame(unsigned id) {
  m_frameId = id;
  Apply(id, false, id);
}

void CQBFrameState::Apply(unsigned menu, bool windowMenu, unsigned toolbar) {
  m_menu = menu;
  m_windowMenu = windowMenu;
  m_toolbar = toolbar;
  ++m_toolbarLoads;
  if (m_ui) {
    m_ui->SetFrameMenu(menu, windowMenu);
    m_ui->LoadToolBar(toolbar);
    m_ui->RecalcLayout();
  }
}

void CQBFrameState::FrameUpdateMenu(unsigned activeChildId, unsigned menu) {
  if (activeChildId != 0) {
    ChildUpdateMenu(activeChildId, true, true, menu);
    return;
  }
  Apply(menu ? menu : m_frameId, false, m_frameId);
}

void CQBFrameState::ChildUpdateMenu(unsigned childId, bool activate, bool otherWindowActivating, unsigned menu) {
  if (activate && menu == 0) {
    menu = childId;
  }
  if (activate && menu != 0) {
    Apply(menu, true, childId);
  } else if (!activate && !otherWindowActivating) {
    // The frame takes its own menu back only when no other window is about to become active;
    // otherwise just the window menu is refreshed.
    Apply(m_frameId, false, m_frameId);
  } else if (m_ui) {
    m_ui->RefreshWindowMenu();
  }
}
