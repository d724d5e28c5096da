// The main frame (a QMainWindow over a QMdiArea) and the document child frames. The one
// toolbar and the menu follow the active child's resource id (CQBFrameState).
#pragma once

#include <quillary/document.h>
#include <quillary/framestate.h>
#include <quillary/viewbase.h>

#include <QMainWindow>
#include <QMdiSubWindow>

#include <array>
#include <memory>

class CQBView;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;

class QUILLARY_API CQBMDIChildWnd : public QMdiSubWindow {
  Q_OBJECT

public:
  explicit CQBMDIChildWnd(QWidget* parent = nullptr);
  // Takes the template's resource id (menu, toolbar) and the view it shows.
  bool LoadFrame(unsigned id, CQBDocument* document, std::unique_ptr<CQBView> view);
  unsigned GetResourceId() const { return m_resourceId; }
  CQBView* GetActiveView() const { return m_view; }
  CQBDocument* GetActiveDocument() const { return m_document; }
  bool IsClosing() const { return m_closing; }
  // Closes the window without asking about its document (it has been asked already).
  void CloseWithoutAsking();

protected:
  // The view goes first; a document whose last view went is closed by its template.
  void closeEvent(QCloseEvent* event) override;

private:
  unsigned m_resourceId = 0;
  CQBDocument* m_document = nullptr;
  CQBView* m_view = nullptr;
  bool m_closing = false;
};

class QUILLARY_API CQBMDIFrameWnd : public QMainWindow, private CQBFrameUi {
  Q_OBJECT

public:
  static constexpr int kToolBarId = 59392;
  static constexpr int kStatusBarId = 59393;
  static constexpr int kPaneCount = 5;
  // The menu entry where the recent-file list shows, and the ids of its entries.
  static constexpr int kRecentFileFirst = 57616;
  static constexpr int kRecentFileLast = 57631;

  explicit CQBMDIFrameWnd(QWidget* parent = nullptr);
  ~CQBMDIFrameWnd() override;

  // Stores the frame's resource id and puts in its menu and toolbar.
  bool LoadFrame(unsigned id);
  unsigned GetResourceId() const { return m_state.GetFrameId(); }
  const CQBFrameState& GetFrameState() const { return m_state; }

  QMdiArea* GetMdiArea() const { return m_mdi; }
  QToolBar* GetToolBar() const { return m_toolbar; }
  // Panes: two message panes, then caps lock, num lock and scroll lock.
  QLabel* GetPane(int index) const;
  CQBMDIChildWnd* MDIGetActive() const;
  CQBView* GetActiveView() const;

  // A child frame with a new view of the document, made by its template; null without one.
  // It opens inside the MDI area, cascaded from the window opened before.
  CQBMDIChildWnd* CreateDocumentWindow(CQBDocument* document);
  // A command from a menu, the toolbar or a shortcut: the active view first.
  virtual bool OnCommand(int id);
  // Enables and checks the menu items and buttons: the active view's state first, then the
  // frame's own.
  void UpdateCommandStates();
  // The same once the events now waiting are handled; many calls make one update.
  void ScheduleCommandStates();
  // Puts the recent-file list, numbered, where the menu has its entry ("Recent File",
  // disabled, while the list is empty). Runs whenever a menu opens.
  void UpdateRecentFileMenu();

  // Window > Arrange Icons: the minimised windows in rows along the bottom of the MDI area,
  // from the left, in the order they were opened.
  void ArrangeIcons();

  // Asks about every modified document once, however many windows it has (Save / Don't
  // Save / Cancel); false as soon as one answer keeps the program open.
  bool SaveAllModified();
  // Closes every document window without asking again.
  void CloseAllDocuments();

protected:
  // The frame's bars: the status bar with its panes, then the one toolbar, docked at the top.
  void OnCreate();
  // Closing the frame (its close button, File Exit) asks about every modified document
  // first; Cancel keeps the program open.
  void closeEvent(QCloseEvent* event) override;
  // The frame's state of a command the active view does not handle; `checked` (false
  // when not set) asks for a check mark.
  virtual QBCommandState GetFrameCommandState(int id, bool& checked) const;

public:

signals:
  // A command neither the active view nor the frame handled.
  void commandUnhandled(int id);

private:
  void SetFrameMenu(unsigned id, bool withWindowMenu) override;
  void LoadToolBar(unsigned id) override;
  void RecalcLayout() override;
  void RefreshWindowMenu() override;
  void OnSubWindowActivated(QMdiSubWindow* window);
  void PlaceNewWindow(QMdiSubWindow* child);
  QMenu* BuildMenu(QMenu* menu, const std::vector<QBMenuEntry>& entries, const QBResourceSet& resources);
  // A menu item, button or shortcut chosen: the command, then the states it changed.
  void RunCommand(int id);

  CQBFrameState m_state;
  QMdiArea* m_mdi;
  QToolBar* m_toolbar = nullptr;
  std::array<QLabel*, kPaneCount> m_panes{};
  QMenu* m_windowMenu = nullptr;
  unsigned m_lastChildId = 0;
  QTimer *m_stateTimer;
};
