/*
 * Runs the main window of a multi-document program and the child windows that each hold one view
 * of a document. A new child takes over its view, and its activation passes its resource id to
 * m_state, which the frame's menus follow. Commands go through RunCommand to the active view first
 * and are otherwise sent out as a signal. Changes in grids or the clipboard start one shared timer
 * that refreshes the command states. On exit, every modified document is asked about before the
 * first window closes.
 */
#include <quillary/mdiframe.h>

#include <quillary/view.h>

#include "qtext.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <functional>

// ---- child frame

CQBMDIChildWnd::CQBMDIChildWnd(QWidget* parent) : QMdiSubWindow(parent) { setAttribute(Qt::WA_DeleteOnClose); }

bool CQBMDIChildWnd::LoadFrame(unsigned id, CQBDocument* document, std::unique_ptr<CQBView> view) {
  m_resourceId = id;
  m_document = document;
  // The id and document are already stored when a missing view makes this return false.
  if (!view) {
    return false;
  }
  // Ownership passes from the unique_ptr to this window through setWidget; m_view stays as a plain
  // pointer for later use.
  m_view = view.release();
  setWidget(m_view);
  if (m_document) {
    setWindowTitle(QBNameToQt(m_document->GetTitle()));
  }
  return true;
}

void CQBMDIChildWnd::closeEvent(QCloseEvent* event) {
  // The last window of a modified document asks first; Cancel keeps both.
  if (!m_closing && m_document && m_document->GetViews().size() == 1 && !m_document->SaveModified()) {
    event->ignore();
    return;
  }
  // Set before the base handler, which can change the active window, so that OnSubWindowActivated
  // does not count this child as one that is left.
  m_closing = true;
  QMdiSubWindow::closeEvent(event);
  if (!event->isAccepted()) {
    // The window stays open, so the next attempt to close it must ask again.
    m_closing = false;
    return;
  }
  // The view lets go of the document before the document can go.
  if (m_view) {
    delete m_view;
    m_view = nullptr;
  }
  // With two windows on one document, closing the first leaves a view behind and the document
  // stays; closing the second ends it through its template.
  if (m_document && m_document->GetViews().empty() && m_document->GetDocTemplate()) {
    m_document->GetDocTemplate()->CloseDocument(m_document);
  }
  m_document = nullptr;
}

// Setting the flag first makes closeEvent skip the save question, so the caller must have asked
// already, as the frame does with SaveAllModified.
void CQBMDIChildWnd::CloseWithoutAsking() {
  m_closing = true;
  if (!close()) {
    m_closing = false;
  }
}

// ---- main frame

CQBMDIFrameWnd::CQBMDIFrameWnd(QWidget *parent)
    : QMainWindow(parent), m_state(this), m_mdi(new QMdiArea(this)),
      m_stateTimer(new QTimer(this)) {
  setCentralWidget(m_mdi);
  OnCreate();
  connect(m_mdi, &QMdiArea::subWindowActivated, this, &CQBMDIFrameWnd::OnSubWindowActivated);
  // The buttons and menu items follow each change of the grids and the clipboard once the
  // events of the moment are handled.
  m_stateTimer->setSingleShot(true);
  // Starting a timer that is already running only restarts it, so several changes handled in one
  // go end in a single refresh.
  m_stateTimer->setInterval(0);
  connect(m_stateTimer, &QTimer::timeout, this, &CQBMDIFrameWnd::UpdateCommandStates);
  // (Bound to the timer, which goes before the frame's children and its own base do.)
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, m_stateTimer,
          qOverload<>(&QTimer::start));
}

void CQBMDIFrameWnd::ScheduleCommandStates() { m_stateTimer->start(); }

void CQBMDIFrameWnd::RunCommand(int id) {
  // A command may destroy this frame. The QPointer then turns null and the timer is left alone.
  const QPointer<CQBMDIFrameWnd> self(this);
  OnCommand(id);
  if (self) {
    ScheduleCommandStates();
  }
}

void CQBMDIFrameWnd::OnCreate() {
  QStatusBar* status = statusBar();
  status->setObjectName(QString::number(kStatusBarId));
  static const char* const kIndicators[kPaneCount] = {"", "", "CAP", "NUM", "SCRL"};
  for (int i = 0; i < kPaneCount; ++i) {
    // Pane 0 has stretch 1 and takes the spare width. The others are permanent widgets, which
    // temporary status messages do not cover.
    m_panes[static_cast<size_t>(i)] = new QLabel(QString::fromLatin1(kIndicators[i]), status);
    if (i == 0) {
      status->addWidget(m_panes[0], 1);
    } else {
      status->addPermanentWidget(m_panes[static_cast<size_t>(i)]);
    }
  }
  // Empty: the frame's resource id fills it, and every menu swap refills it.
  m_toolbar = new QToolBar(this);
  m_toolbar->setObjectName(QString::number(kToolBarId));
  m_toolbar->setAllowedAreas(Qt::AllToolBarAreas);
  addToolBar(Qt::TopToolBarArea, m_toolbar);
}

CQBMDIFrameWnd::~CQBMDIFrameWnd() {
  // The MDI area and its children are destroyed later, by the base class, when m_state no longer
  // exists. Every route back into this object is therefore cut here: the timer with the signals
  // bound to it, the state's link to the frame, and the area's activation signal.
  delete m_stateTimer;
  m_state.SetUi(nullptr);
  disconnect(m_mdi, nullptr, this, nullptr);
}

bool CQBMDIFrameWnd::LoadFrame(unsigned id) {
  m_state.LoadFrame(id);
  return true;
}

QLabel* CQBMDIFrameWnd::GetPane(int index) const {
  return index >= 0 && index < kPaneCount ? m_panes[static_cast<size_t>(index)] : nullptr;
}

CQBMDIChildWnd* CQBMDIFrameWnd::MDIGetActive() const {
  // Null when no window is active, and also when the active one is not a CQBMDIChildWnd.
  return qobject_cast<CQBMDIChildWnd*>(m_mdi->activeSubWindow());
}

CQBView* CQBMDIFrameWnd::GetActiveView() const {
  CQBMDIChildWnd* child = MDIGetActive();
  return child ? child->GetActiveView() : nullptr;
}

// Returns null if the document, its template or the view is missing. The area takes the child, so
// the returned pointer is not for the caller to delete.
CQBMDIChildWnd* CQBMDIFrameWnd::CreateDocumentWindow(CQBDocument* document) {
  CQBDocTemplate* docTemplate = document ? document->GetDocTemplate() : nullptr;
  if (!docTemplate) {
    return nullptr;
  }
  std::unique_ptr<CQBView> view = docTemplate->CreateView(document);
  if (!view) {
    return nullptr;
  }
  // Kept because the unique_ptr is empty once LoadFrame has taken the view.
  CQBView* shown = view.get();
  connect(shown->GetControl(), &CQBGridCtrl::changed, m_stateTimer, qOverload<>(&QTimer::start));
  auto* child = new CQBMDIChildWnd;
  child->LoadFrame(docTemplate->GetResourceId(), document, std::move(view));
  m_mdi->addSubWindow(child);
  shown->OnInitialUpdate();
  // A frame not shown yet has not laid out its MDI area.
  if (!isVisible() && layout()) {
    layout()->invalidate();
    layout()->activate();
  }
  // Sizing comes before placing, since PlaceNewWindow reads the child's size to see whether the
  // next position fits.
  shown->SizeWindowToOpen(m_mdi->contentsRect().size());
  PlaceNewWindow(child);
  child->show();
  m_mdi->setActiveSubWindow(child);
  return child;
}

void CQBMDIFrameWnd::PlaceNewWindow(QMdiSubWindow* child) {
  // The area's contents (the viewport is sized only once the frame shows).
  const QSize area = m_mdi->contentsRect().size();
  if (area.isEmpty()) {
    return;
  }
  // One title bar down and right from the window opened last; back to the top left when
  // that would reach past the area's edge.
  const int step = std::max(1, child->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, child));
  QPoint at(0, 0);
  const QList<QMdiSubWindow*> windows = m_mdi->subWindowList(QMdiArea::CreationOrder);
  // Searches from the newest window back. The child is already in the list and must be skipped,
  // and minimized or maximized windows have no position worth stepping from.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    QMdiSubWindow* last = *it;
    if (last != child && last->isVisible() && !last->isMinimized() && !last->isMaximized()) {
      at = last->pos() + QPoint(step, step);
      break;
    }
  }
  // The minimum size is applied last, so in a very small area the window can still be larger than
  // the area; the test below then puts it at the top left.
  const QSize size = child->size().boundedTo(area).expandedTo(child->minimumSize());
  // In an 800 by 600 area with a step of 30, a 700 by 500 window after one at (60, 60) goes to
  // (90, 90), as 790 and 590 fit. The next would reach 820 across, so it returns to (0, 0).
  if (at.x() < 0 || at.y() < 0 || at.x() + size.width() > area.width() || at.y() + size.height() > area.height()) {
    at = QPoint(0, 0);
  }
  child->setGeometry(QRect(at, size));
}

// Lays minimized windows in rows from the bottom left upwards. In an area 500 wide and 400 high,
// three icons of 200 by 30 land at (0, 370), (200, 370) and, since 600 exceeds 500, (0, 340).
void CQBMDIFrameWnd::ArrangeIcons() {
  const QSize area = m_mdi->viewport()->size();
  int x = 0;
  int bottom = area.height();
  int rowHeight = 0;
  for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
    if (!w->isMinimized()) {
      continue;
    }
    const QSize size = w->size();
    // The x > 0 test keeps an icon wider than the area from starting a new row when it is already
    // first in one.
    if (x > 0 && x + size.width() > area.width()) {
      x = 0;
      bottom -= rowHeight;
      rowHeight = 0;
    }
    w->move(x, bottom - size.height());
    x += size.width();
    rowHeight = std::max(rowHeight, size.height());
  }
}

bool CQBMDIFrameWnd::SaveAllModified() {
  // The pointers are gathered first, so that SaveModified does not run while the templates' own
  // lists are being walked.
  std::vector<CQBDocument*> documents;
  for (const auto& docTemplate : CQBTemplateList::Instance().GetTemplates()) {
    for (CQBDocument* document : docTemplate->GetDocuments()) {
      documents.push_back(document);
    }
  }
  for (CQBDocument* document : documents) {
    if (!document->IsModified()) {
      continue;
    }
    // The document asked about comes to the front.
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
      auto* child = qobject_cast<CQBMDIChildWnd*>(w);
      if (child && child->GetActiveDocument() == document) {
        m_mdi->setActiveSubWindow(child);
        break;
      }
    }
    if (!document->SaveModified()) {
      // One refusal ends the whole round; documents already dealt with are not rolled back.
      return false;
    }
  }
  return true;
}

void CQBMDIFrameWnd::CloseAllDocuments() {
  // subWindowList returns a copy, so windows can close during the loop. Closing the last window of
  // a document also closes the document, in the child's closeEvent.
  for (QMdiSubWindow* w : m_mdi->subWindowList()) {
    if (auto* child = qobject_cast<CQBMDIChildWnd*>(w)) {
      child->CloseWithoutAsking();
    } else {
      w->close();
    }
  }
}

void CQBMDIFrameWnd::closeEvent(QCloseEvent* event) {
  // Asking comes before any closing, so a cancelled exit leaves all windows open.
  if (!SaveAllModified()) {
    event->ignore();
    return;
  }
  CloseAllDocuments();
  QMainWindow::closeEvent(event);
}

bool CQBMDIFrameWnd::OnCommand(int id) {
  if (CQBView* view = GetActiveView(); view && view->OnCommand(id)) {
    return true;
  }
  // Reached without an active view or when the view declines the id. The result is false even if a
  // receiver of the signal acts on it.
  emit commandUnhandled(id);
  return false;
}

void CQBMDIFrameWnd::OnSubWindowActivated(QMdiSubWindow* window) {
  if (auto* child = qobject_cast<CQBMDIChildWnd*>(window)) {
    // Remembered for the call at the end, when there is no child left to ask for its id.
    m_lastChildId = child->GetResourceId();
    m_state.FrameUpdateMenu(child->GetResourceId());
    return;
  }
  // No active child: the frame's own come back once no child is left.
  for (QMdiSubWindow* w : m_mdi->subWindowList()) {
    auto* c = qobject_cast<CQBMDIChildWnd*>(w);
    if (c && !c->IsClosing()) {
      return;
    }
  }
  m_state.ChildUpdateMenu(m_lastChildId, false, false);
}

QMenu* CQBMDIFrameWnd::BuildMenu(QMenu* menu, const std::vector<QBMenuEntry>& entries,
                                 const QBResourceSet& resources) {
  for (const QBMenuEntry& entry : entries) {
    // The order of these tests matters: an entry with items becomes a submenu whatever its id, and
    // only then does id 0 mean a separator.
    if (!entry.items.empty()) {
      QMenu* sub = menu->addMenu(quillary::ToQt(entry.text));
      BuildMenu(sub, entry.items, resources);
    } else if (entry.id == 0) {
      menu->addSeparator();
    } else if (entry.id == kRecentFileFirst) {
      // Filled from the list each time the menu opens.
      QAction* anchor = menu->addAction(quillary::ToQt(entry.text));
      anchor->setProperty("qbRecentAnchor", true);
      anchor->setEnabled(false);
      connect(menu, &QMenu::aboutToShow, this, &CQBMDIFrameWnd::UpdateRecentFileMenu);
    } else {
      QAction* action = menu->addAction(quillary::ToQt(entry.text));
      // UpdateCommandStates finds the command through this data. Separators and the recent-file
      // anchor carry none, read as 0 and are skipped.
      action->setData(entry.id);
      QList<QKeySequence> keys;
      // A command may have several accelerators, and all those with its id become shortcuts.
      for (const QBAccelerator& accel : resources.accelerators) {
        if (accel.id == entry.id) {
          keys.append(QKeySequence(QString::fromStdString(accel.keys)));
        }
      }
      action->setShortcuts(keys);
      const int id = entry.id;
      connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
  }
  return menu;
}

void CQBMDIFrameWnd::SetFrameMenu(unsigned id, bool withWindowMenu) {
  QMenuBar* bar = menuBar();
  bar->clear();
  // Cleared before the early return, so that RefreshWindowMenu cannot add to a menu that has left
  // the bar. An unknown id leaves the bar empty.
  m_windowMenu = nullptr;
  const QBResourceSet* resources = CQBResources::Find(id);
  if (!resources) {
    return;
  }
  for (const QBMenuEntry& entry : resources->menu) {
    QMenu* popup = bar->addMenu(quillary::ToQt(entry.text));
    BuildMenu(popup, entry.items, *resources);
    connect(popup, &QMenu::aboutToShow, this, &CQBMDIFrameWnd::UpdateCommandStates);
    // The mnemonic mark is dropped before comparing, so "&Window" matches.
    if (withWindowMenu && QString(popup->title()).remove(QLatin1Char('&')) == QLatin1String("Window")) {
      m_windowMenu = popup;
    }
  }
  RefreshWindowMenu();
}

void CQBMDIFrameWnd::LoadToolBar(unsigned id) {
  m_toolbar->clear();
  const QBResourceSet* resources = CQBResources::Find(id);
  if (!resources) {
    return;
  }
  for (const QBToolbarButton& button : resources->toolbar) {
    if (button.id == 0) {
      m_toolbar->addSeparator();
      continue;
    }
    QAction* action = m_toolbar->addAction(quillary::ToQt(button.text));
    action->setData(button.id);
    const int cmd = button.id;
    connect(action, &QAction::triggered, this, [this, cmd] { RunCommand(cmd); });
  }
  // New actions start out enabled, so their real states are set at once.
  UpdateCommandStates();
}

void CQBMDIFrameWnd::RecalcLayout() {
  if (QLayout* l = layout()) {
    l->invalidate();
  }
}

void CQBMDIFrameWnd::RefreshWindowMenu() {
  if (!m_windowMenu) {
    return;
  }
  // Only entries tagged qbChild are replaced; the menu's fixed items stay.
  for (QAction* action : m_windowMenu->actions()) {
    if (action->property("qbChild").toBool()) {
      m_windowMenu->removeAction(action);
      // An action may be removed while its own signal is being delivered, so its deletion waits
      // for the event loop.
      action->deleteLater();
    }
  }
  for (QMdiSubWindow* w : m_mdi->subWindowList()) {
    QAction* action = m_windowMenu->addAction(w->windowTitle());
    action->setProperty("qbChild", true);
    connect(action, &QAction::triggered, m_mdi, [this, w] { m_mdi->setActiveSubWindow(w); });
  }
}

void CQBMDIFrameWnd::UpdateRecentFileMenu() {
  const std::vector<std::string>& files = CQBTemplateList::Instance().GetRecentFileList().GetFiles();
  const auto update = [&](QMenu* menu) {
    QAction* anchor = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->property("qbRecentEntry").toBool()) {
        menu->removeAction(action);
        action->deleteLater();
      } else if (action->property("qbRecentAnchor").toBool()) {
        anchor = action;
      }
    }
    if (!anchor) {
      return;
    }
    // The list is cut to the ids reserved for recent files, so an entry never takes the id of
    // another command.
    const int count = std::min(static_cast<int>(files.size()), kRecentFileLast - kRecentFileFirst + 1);
    for (int i = 0; i < count; ++i) {
      QString name = QBNameToQt(files[static_cast<size_t>(i)]);
      // A single ampersand would be taken as a mnemonic: "R&D.txt" in first place is shown as "&1
      // R&&D.txt".
      name.replace(QLatin1Char('&'), QStringLiteral("&&"));
      const QString number = QString::number(i + 1);
      // "&1 name" to "&9 name", then "1&0 name" as the class library numbers them.
      const QString shown = number.size() == 1 ? QStringLiteral("&") + number
                                               : number.left(number.size() - 1) + QStringLiteral("&") + number.right(1);
      auto* action = new QAction(shown + QLatin1Char(' ') + name, menu);
      const int id = kRecentFileFirst + i;
      action->setData(id);
      action->setProperty("qbRecentEntry", true);
      connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
      // Inserting each entry before the anchor keeps the list's order. The anchor stays in the
      // menu to mark the place for the next rebuild and shows only when there are no files.
      menu->insertAction(anchor, action);
    }
    anchor->setVisible(count == 0);
  };
  for (QAction* top : menuBar()->actions()) {
    if (QMenu* menu = top->menu()) {
      update(menu);
    }
  }
}

// Claims no command and leaves the flag untouched. UpdateCommandStates then keeps the action
// enabled, since only Disabled greys it out.
QBCommandState CQBMDIFrameWnd::GetFrameCommandState(int, bool&) const { return QBCommandState::NotHandled; }

void CQBMDIFrameWnd::UpdateCommandStates() {
  CQBView* view = GetActiveView();
  const auto update = [this, view](QAction* action) {
    const int id = action->data().toInt();
    if (id == 0) {
      return;
    }
    bool checked = false;
    // The active view answers first; the frame is asked only when there is no view or the view
    // does not handle the id.
    QBCommandState state = view ? view->GetCommandState(id) : QBCommandState::NotHandled;
    if (state == QBCommandState::NotHandled) {
      state = GetFrameCommandState(id, checked);
    }
    action->setEnabled(state != QBCommandState::Disabled);
    checked = checked || state == QBCommandState::Checked;
    // An action becomes checkable the first time it is reported checked and stays so, which lets a
    // later refresh clear the mark. Plain commands never become checkable here.
    if (checked || action->isCheckable()) {
      action->setCheckable(true);
      action->setChecked(checked);
    }
  };
  for (QAction* action : m_toolbar->actions()) {
    update(action);
  }
  // Submenus too: View > Instrument holds toggles of its own.
  const std::function<void(QMenu *)> updateMenu = [&](QMenu *menu) {
    // Calls itself for nested menus, so only entries without a submenu reach update.
    for (QAction *action : menu->actions()) {
      if (QMenu *sub = action->menu()) {
        updateMenu(sub);
      } else {
        update(action);
      }
    }
  };
  for (QAction *top : menuBar()->actions()) {
    if (QMenu *menu = top->menu()) {
      updateMenu(menu);
    }
  }
}
