// The File Transfer dialog's window, bound to its model.
#pragma once

#include "transfer.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class CFileTransferView : public QDialog {
public:
  explicit CFileTransferView(CTollan* files = nullptr, QWidget* parent = nullptr);

  CFileTransferDlg& Model() { return m_model; }
  QWidget* Control(int id) const;
  // The folder picker of the Browse buttons (tests give their own).
  void SetBrowse(std::function<bool(const char* prompt, const std::string& initial, std::string& chosen)> browse) {
    // Passing an empty function brings back the built-in folder dialog, since the Browse handlers
    // test m_browse before calling it.
    m_browse = std::move(browse);
  }

  void OnBrowseSource();
  void OnBrowseTarget();
  void OnTransfer();
  void reject() override;

private:
  void ShowModel();
  void ShowList();
  void TakeSelection();
  void SetRunning(bool running);
  void Pump();

  CFileTransferDlg m_model;
  // The widget pointers here own nothing: Qt deletes the widgets with their parents.
  QLineEdit* m_source;
  QLineEdit* m_target;
  QListWidget* m_list;
  std::array<QCheckBox*, CFileTransferDlg::kTypes> m_types{};
  // The index is the model's option number: 0 renames, 1 overwrites, 2 prompts.
  std::array<QRadioButton*, 3> m_options{};
  QPushButton* m_selectAll;
  QPushButton* m_unselectAll;
  QPushButton* m_browseSource;
  QPushButton* m_browseTarget;
  QPushButton* m_transfer;
  QPushButton* m_cancel;
  QPushButton* m_swap;
  QLabel* m_abort;
  // True only while ShowModel writes to the widgets; the path, type and option handlers then
  // ignore the signals.
  bool m_filling = false;
  std::function<bool(const char*, const std::string&, std::string&)> m_browse;
};
