// The view of a namespace folder inside a file dialog: the folder's own view object with a
// Qt list as its window and the dialog as its browser.
#pragma once

#include <emberly/shell.h>

#include <QListWidget>

#include <functional>
#include <string>

namespace emberly {

// What the view may do to the dialog that hosts it. Texts are Windows-1252.
struct CollectorHost {
  std::function<void(const std::string&)> setFileName;
  std::function<std::string()> fileName;
  std::function<void()> accept;  // posted, not called at once
};

// The list control of the view window.
class CCollectorList : public QListWidget, public IViewWindow {
  Q_OBJECT

public:
  explicit CCollectorList(QWidget* parent = nullptr);
  void SetView(IShellView* view) { view_ = view; }
  ULONG ExtendedStyle() const { return style_; }
  // The entry's text as the view gave it.
  QListWidgetItem* FindText(const QString& text) const;

  void DeleteAllItems() override;
  void SetRedraw(bool on) override;
  void InsertItem(std::uintptr_t parameter) override;
  void SortItems(int (*compare)(std::uintptr_t, std::uintptr_t, void*), void* context) override;
  std::vector<std::uintptr_t> SelectedItems() const override;
  void SetExtendedStyle(ULONG style) override { style_ = style; }
  bool ActivatesOnSingleClick() const override;
  UINT TrackPopupMenu(const PopupMenu& menu) override;
  void Beep() override;

protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

private:
  void UpdateTexts();
  IShellView* view_ = nullptr;
  ULONG style_ = 0;
};

class CCollectorPane : public QWidget, private IShellBrowser {
  Q_OBJECT

public:
  // Shows `folder`'s view; an empty pane when the folder gives none.
  CCollectorPane(IShellFolder* folder, CollectorHost host, QWidget* parent = nullptr);
  ~CCollectorPane() override;

  CCollectorList* List() const { return list_; }
  IShellView* View() const { return view_.Get(); }
  const std::string& StatusText() const { return status_; }

private:
  HRESULT OnViewWindowActive(IShellView*) override { return S_OK; }
  HRESULT SetStatusText(const char* text) override;
  bool ShowsFolderTree() const override { return false; }
  HRESULT SetControlText(int control, const char* text) override;
  int GetSpec(char* buffer, int size) override;
  HRESULT PostCommand(int command) override;

  CollectorHost host_;
  CCollectorList* list_;
  ComPtr<IShellView> view_;
  std::string status_;
};

}  // namespace emberly
