#pragma once
// The Qt view of "Verifying station and backsight information", bound to its model
// (obrin/convert_stations.h). Next and Back step through the set-ups without leaving the
// page; the page takes over the wizard's Back button for that while it is shown.

#include <obrin/convert_stations.h>
#include <quillary/encoding.h>

#include <QWizardPage>

#include <map>

class CRawConvertStationsPage : public QWizardPage {
  Q_OBJECT

public:
  explicit CRawConvertStationsPage(CRawConvertStations &model, QWidget *parent = nullptr);
  void initializePage() override;
  // Next (the page stays while set-ups follow) and, on the last set-up, Finish.
  bool validatePage() override;
  bool isComplete() const override;
  // This page again while set-ups follow the shown one.
  int nextId() const override;
  int Buttons() const { return m_model.Buttons(); }
  // What the wizard's Back button does on this page.
  void Back();

  // The widget of a control id of the model.
  QWidget *ControlWidget(int id) const;

signals:
  void buttonsChanged();

private:
  QBTextEncoding Encoding() const;
  QString ToQt(const std::string &text) const;
  std::string FromQt(const QString &text) const;
  void Refresh();
  void HookWizard();
  void KillFocus(int id);

  CRawConvertStations &m_model;
  std::map<int, QWidget *> m_widgets;
  bool m_refreshing = false;
  bool m_inKillFocus = false;
  bool m_hooked = false;
  bool m_started = false;
};
