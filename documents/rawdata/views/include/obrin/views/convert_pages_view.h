/*
 * Declares three wizard pages that show a model and pass the user's input on to it. Each page
 * keeps a reference to a model owned elsewhere, which has to outlive the page. Input goes to the
 * model first, and Refresh then brings the widgets in line with it. On the files and settings
 * pages the model also reports which wizard buttons apply; the page stores that mask and emits
 * buttonsChanged.
 */
#pragma once
// The Qt views of the first wizard pages, bound to their models (obrin/convert_pages.h).
// The sheet reads Buttons() after buttonsChanged.

#include <obrin/convert_pages.h>

#include <QWizardPage>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// "How shall the data be saved?"
class CRawConvertFilesPage : public QWizardPage {
  Q_OBJECT

 public:
  explicit CRawConvertFilesPage(CRawConvertFiles& model, QWidget* parent = nullptr);
  void initializePage() override;
  bool isComplete() const override;
  int Buttons() const { return m_buttons; }

  // The type is used as an array index without a check, so it must lie from 0 to kOutputTypes - 1.
  QCheckBox* OutputBox(int type) const { return m_boxes[type]; }
  QListWidget* FileList() const { return m_list; }
  QPushButton* ChangeButton() const { return m_change; }

 signals:
  void buttonsChanged();

 private:
  void Refresh();

  CRawConvertFiles& m_model;
  QCheckBox* m_boxes[kOutputTypes] = {};
  QListWidget* m_list = nullptr;
  QPushButton* m_change = nullptr;
  // The last mask the model reported, 0 until its first report.
  int m_buttons = 0;
  // True while Refresh rebuilds the list, so that the row changes this causes are not taken for a
  // choice by the user.
  bool m_refreshing = false;
};

// "How shall the conversion be performed?"
class CRawConvertSettingsPage : public QWizardPage {
  Q_OBJECT

 public:
  explicit CRawConvertSettingsPage(CRawConvertSettings& model, QWidget* parent = nullptr);
  void initializePage() override;
  bool validatePage() override;
  // The last page while "No calculation." is chosen.
  int nextId() const override;
  int Buttons() const { return m_buttons; }

  // The mode is the model's calculation mode, 0 to 2, and indexes the array unchecked.
  QRadioButton* ModeButton(int mode) const { return m_modes[mode]; }
  QCheckBox* VerifyBox() const { return m_verify; }
  QCheckBox* AreaFileBox() const { return m_useArea; }
  QCheckBox* PrevTargetHeightBox() const { return m_prevHeight; }
  QLineEdit* AreaFileEdit() const { return m_areaFile; }
  QPushButton* BrowseButton() const { return m_browse; }

 signals:
  void buttonsChanged();

 private:
  void Refresh();
  void Browse();

  CRawConvertSettings& m_model;
  QRadioButton* m_modes[3] = {};
  QCheckBox* m_verify = nullptr;
  QCheckBox* m_useArea = nullptr;
  QCheckBox* m_prevHeight = nullptr;
  QLineEdit* m_areaFile = nullptr;
  QPushButton* m_browse = nullptr;
  int m_buttons = 0;
};

// "Verify corrections"
class CRawConvertCorrectionsPage : public QWizardPage {
  Q_OBJECT

 public:
  explicit CRawConvertCorrectionsPage(CRawConvertCorrections& model, QWidget* parent = nullptr);
  void initializePage() override;
  bool validatePage() override;

  QCheckBox* CurvatureBox() const { return m_curvature; }
  QCheckBox* ScaleFactorBox() const { return m_scale; }
  QCheckBox* PrismBox() const { return m_prism; }
  QCheckBox* OffsetBox() const { return m_offset; }
  QCheckBox* AtmosphericBox() const { return m_atmos; }
  QRadioButton* UserInputButton() const { return m_userInput; }
  QRadioButton* FromFileButton() const { return m_fromFile; }
  // Null for an id that belongs to none of the six edits.
  QLineEdit* Edit(int id) const;

 private:
  // Copies the state of all controls into the model. Refresh goes the other way, but sets only
  // what is enabled.
  void ReadControls();
  void Refresh();

  CRawConvertCorrections& m_model;
  QCheckBox* m_curvature = nullptr;
  QCheckBox* m_scale = nullptr;
  QCheckBox* m_prism = nullptr;
  QCheckBox* m_offset = nullptr;
  QCheckBox* m_atmos = nullptr;
  QRadioButton* m_userInput = nullptr;
  QRadioButton* m_fromFile = nullptr;
  // Held in the order of the kEdits table in the source file; the two must be changed together.
  QLineEdit* m_edits[6] = {};
};
