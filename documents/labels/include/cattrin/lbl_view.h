// The label grid view: label number, label text (shown at the start) and description, all
// free to edit; label insertion and the find and replace dialogs.
#pragma once

#include <quillary/labelview.h>

class CLBLDoc;

class CLBLView : public CQBLabelView {
public:
  explicit CLBLView(CQBDocument *document = nullptr, QWidget *parent = nullptr);

  const char *GetRuntimeClassName() const override { return "CLBLView"; }
  CLBLDoc *GetLblDocument() const;

  void OnInitialUpdate() override;

protected:
  // Column 0 only: the text and description stay as they were.
  void OnInsertLabelNumber(int label, void *dialog) override;
};
