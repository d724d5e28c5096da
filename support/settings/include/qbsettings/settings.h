#pragma once
// The suite's user settings: units, label texts, activity and point codes,
// points formats and export options, kept in the registry section
// "QBSettings" below the application's root.

#include <qbparsers/elements.h>

#include <map>
#include <string>
#include <vector>

#if defined(QBSETTINGS_BUILD)
#define QBSETTINGS_API __attribute__((visibility("default")))
#else
#define QBSETTINGS_API
#endif

// Every stored setting.
struct QBSettingsValues {
  int angularUnit = 2;     // 1 gons, 2 degrees-minutes-seconds, 3 decimal degrees, 4 mils
  int linearUnit = 1;      // 1 metres, 2 US survey feet
  int pressureUnit = 1;    // 1 mbar, 2 mm of mercury, 3 inches of mercury
  int tempUnit = 1;        // 1 Celsius, 2 Fahrenheit
  int stationFormatIndex = 0;  // 0 to 3
  std::string ptsInFormat = "P,N,E,Z,16D";
  std::string ptsOutFormat = "P,.3N,.3E,.3Z,16D";
  double undefinedElevation = 0.0;
  int udsFileInit = 1;            // a new sequence starts with 79=10
  int activityLabelSeparator = 5; // label that starts a measurement when JOB becomes RAW; 0 none
  int addCommentToRawFile = 1;
  int convertToPcodes = 0;        // label 4 values become point-code texts before a reduction
  double textHeight = 5.0;
  double textVerticalSpacing = 2.5;
  int binaryDxf = 0;
  int pointBlocks = 0;
  int centerElevation = 0;
  std::string layerName = "0";
  std::string pcodeFile;          // point-code list (.pco) whose codes Pcode_RenderAsText knows
};

class CQBSettingsDialogModel;
// Shows the settings dialog on the model; non-zero when the user chose OK.
using QBSettingsPresenter = int (*)(CQBSettingsDialogModel& model);

class QBSETTINGS_API CQBSettings {
 public:
  // The first object made becomes m_settings.
  CQBSettings();
  CQBSettings(const CQBSettings&) = delete;
  CQBSettings& operator=(const CQBSettings&) = delete;
  virtual ~CQBSettings();
  // Shows the settings dialog; on OK the values are taken and saved. Non-zero on OK.
  virtual int EditSettings();

  // Reads the stored settings (missing or unusable values keep their defaults)
  // and the point-code list they name. Non-zero when everything was read.
  int LoadSettings();
  // Stores every setting. Non-zero on success.
  int SaveSettings();
  // Why the last LoadSettings or SaveSettings fell short.
  const std::string& LastError() const { return m_lastError; }

  const QBSettingsValues& Values() const { return m_values; }
  // Takes the values (the point-code list is read again when its file changed).
  void SetValues(const QBSettingsValues& values);

  // Display text of a label: 1 its name, other kinds its description; empty when unknown.
  std::string LabelTextOf(int label, int kind) const;
  int GetLblElementCount() const;
  CLblElement GetLblElement(int index) const;
  // 2 decimal number, 0 no data, 1 text.
  int GetDataType(int label) const;

  // Letters of an activity code; non-zero when the code has letters (written zero-ended).
  int Activity_NumericToAlpha(int code, int size, char* out) const;
  // The code of an activity's letters; `code` is left alone for unknown letters.
  void Activity_AlphaToNumeric(const char* letters, int* code) const;
  // Text of a point code (its abbreviation, else its description); non-zero when the
  // code is known. An unknown code is copied to `out` as it stands.
  int Pcode_RenderAsText(const char* code, int size, char* out) const;
  int IsConvertToPcodes() const { return m_values.convertToPcodes; }

  const char* GetPtsInFormat() const { return m_values.ptsInFormat.c_str(); }
  const char* GetPtsOutFormat() const { return m_values.ptsOutFormat.c_str(); }
  double GetUndefinedElevation() const { return m_values.undefinedElevation; }
  int GetUDSFileInitFlag() const { return m_values.udsFileInit; }
  int GetActivityLabelSeparator() const { return m_values.activityLabelSeparator; }
  int AddCommentToRawFile() const { return m_values.addCommentToRawFile; }
  int GetAngularUnit() const { return m_values.angularUnit; }
  int GetLinearUnit() const { return m_values.linearUnit; }
  int GetPressureUnit() const { return m_values.pressureUnit; }
  int GetTempUnit() const { return m_values.tempUnit; }
  int GetStationFormatIndex() const { return m_values.stationFormatIndex; }
  double GetTextHeight() const { return m_values.textHeight; }
  double GetTextVerticalSpacing() const { return m_values.textVerticalSpacing; }
  int IsCreateBinDXFFile() const { return m_values.binaryDxf; }
  int IsCreatePointBlocks() const { return m_values.pointBlocks; }
  int IsCenterElevation() const { return m_values.centerElevation; }
  const char* GetLayerName() const { return m_values.layerName.c_str(); }

  // The dialog the application shows for EditSettings; null: none (EditSettings does nothing).
  static void SetDialogPresenter(QBSettingsPresenter presenter);

  static CQBSettings* m_settings;

 private:
  bool LoadPointCodes();

  QBSettingsValues m_values;
  std::map<int, CPcoElement> m_pointCodes;
  std::string m_loadedPcodeFile;
  std::string m_lastError;
};

// The settings dialog without its window: the values as the user edits them
// (numbers as texts), their checks and the messages.
class QBSETTINGS_API CQBSettingsDialogModel {
 public:
  explicit CQBSettingsDialogModel(const QBSettingsValues& values);

  int angularUnit, linearUnit, pressureUnit, tempUnit, stationFormatIndex;
  std::string ptsInFormat, ptsOutFormat;
  std::string undefinedElevation, textHeight, textVerticalSpacing;  // "0.00", "5.00", "2.50" by default
  int udsFileInit;
  std::string activityLabelSeparator;
  int addCommentToRawFile, convertToPcodes, binaryDxf, pointBlocks, centerElevation;
  std::string layerName, pcodeFile;

  // Checks every field; on failure `Message` tells the user what to mend and
  // `Field` names the field.
  bool Validate();
  const std::string& Message() const { return m_message; }
  const std::string& Field() const { return m_field; }
  // The checked values (call after Validate succeeded).
  QBSettingsValues Values() const;

 private:
  bool Fail(const char* field, std::string message);
  std::string m_message, m_field;
};
