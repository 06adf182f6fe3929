// CDlgDDS: the signal generator's page in the generator button's pop-up.
//
// It edits one generator channel at a time: which channel (1081), its
// output switch (1093), its waveform (1088) and its frequency (1090, hertz),
// amplitude (1091, volts) and offset (1094, volts). The page reads the model
// when it is made and when the channel changes; every change goes to the
// communication thread as a request, which the dispatcher stores and sends.
//
// The channel list follows the generator count the instrument reported, cut
// to the three channels the model holds; at 0 or less every list and edit
// stays empty.
#pragma once

#include <functional>

#include <QWidget>

class CLanguageTable;
class QComboBox;
class QLabel;

namespace scope::ui {

class CMyEdit;
class IScopeModel;

class CDlgDDS : public QWidget {
  Q_OBJECT
 public:
  CDlgDDS(IScopeModel* model, const CLanguageTable* table, QWidget* parent = nullptr);

  QComboBox* ChannelList() const { return channel_; }
  QComboBox* OutputList() const { return output_; }
  QComboBox* WaveformList() const { return waveform_; }
  CMyEdit* FrequencyEdit() const { return frequency_; }
  CMyEdit* AmplitudeEdit() const { return amplitude_; }
  CMyEdit* OffsetEdit() const { return offset_; }

  // The edits' handlers (Enter and focus loss).
  void ApplyFrequency();
  void ApplyAmplitude();
  void ApplyOffset();

  // Fixed waveform texts, index = waveform code.
  static constexpr int kWaveformCount = 10;
  static const char* const kWaveformTexts[kWaveformCount];
  // The generator channels the model holds.
  static constexpr int kMaxChannels = 3;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Load(int channel);
  void ApplyEnableRule(int waveform);
  void OnChannel(int index);
  // Reads a value of the form number, blank, prefix; nothing when the text
  // holds no blank after a character or no finite value.
  void ApplyEdit(CMyEdit* edit, int which);

  IScopeModel* model_;
  int channels_ = 0;
  QComboBox* channel_;
  QComboBox* output_;
  QComboBox* waveform_;
  CMyEdit* frequency_;
  CMyEdit* amplitude_;
  CMyEdit* offset_;
};

}  // namespace scope::ui
