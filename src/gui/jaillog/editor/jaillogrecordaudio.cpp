// The entry editor's audio note: recording, playing, and the panel's states.

#include "jaillogrecord.h"

#include "core/audio/timetext.h"
#include "core/audio/wavenote.h"
#include "core/jaillog/data/dmjaillog.h"
#include "core/ui/userinteraction.h"
#include "db/dataset/qvmsquery.h"
#include "gui/audio/audiodevice.h"
#include "gui/audio/noteplayer.h"
#include "gui/audio/noterecorder.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

const QString kOverwrite = QStringLiteral(
    "Current recording will be over written.  Are you sure you want to overwrite the current "
    "recording?");
// Name of the open entry's column that holds the recorded wave; hasAudioNote tests it for null,
// btnPlayClick reads it and RecordingEnded writes it.
const QString kAudioField = QStringLiteral("LogAudioEntry");

} // namespace

// Answers true only when the specific-entry query is open, has a row and its audio field is not
// null; any exception while reading counts as no note, so updateAudioButtons can ask at any time.
bool TfrmJailLogRecord::hasAudioNote() const
{
    try {
        TQvMSQuery &entry = m_jailLog.qrySpecificJailLog();
        return entry.active() && !entry.isEmpty() && !entry.fieldByName(kAudioField).isNull();
    } catch (const std::exception &) {
        return false;
    }
}

// Creates the device, recorder and player on first use and connects their signals; the
// m_audioDevice test makes later calls return at once, so each connection is made only once, and
// recorder and player share the one device.
void TfrmJailLogRecord::prepareAudio()
{
    if (m_audioDevice)
        return;
    m_audioDevice = createAudioDevice();
    m_recorder = std::make_unique<TNoteRecorder>(*m_audioDevice);
    m_player = std::make_unique<TNotePlayer>(*m_audioDevice);
    connect(m_recorder.get(), &TNoteRecorder::levelEvent, this, [this] { recordingLevel(); });
    connect(m_recorder.get(), &TNoteRecorder::finished, this,
            [this](const QByteArray &wave) { RecordingEnded(wave); });
    connect(m_player.get(), &TNotePlayer::levelEvent, this, [this] { playingLevel(); });
    connect(m_player.get(), &TNotePlayer::finished, this, [this] { PlayingEnded(); });
}

// Record needs permission and no activity, Play needs no activity and a stored note, Pause and
// Stop need activity; Pause shows as checked when whichever of the two is active is paused.
void TfrmJailLogRecord::updateAudioButtons()
{
    const bool recording = m_recorder && m_recorder->isActive();
    const bool playing = m_player && m_player->isActive();
    const bool busy = recording || playing;
    btnRecord->setEnabled(m_recordAllowed && !busy);
    btnPlay->setEnabled(!busy && hasAudioNote());
    btnPause->setEnabled(busy);
    btnStop->setEnabled(busy);
    btnPause->setChecked((recording && m_recorder->isPaused())
                         || (playing && m_player->isPaused()));
}

void TfrmJailLogRecord::btnRecordClick()
{
    // The overwrite question is asked only when a note already exists; any answer but Yes leaves
    // before the lock is taken or the device is touched.
    if (hasAudioNote()
        && userInteraction().message(UserInteraction::MessageKind::Warning, kOverwrite,
                                     int(UserInteraction::Button::Yes)
                                         | int(UserInteraction::Button::No))
               != UserInteraction::Button::Yes)
        return;
    try {
        // The lock first: an entry another workstation holds takes no note.
        startEditing();
        prepareAudio();
        m_recorder->start();
    } catch (const EAudioUnavailable &e) {
        userInteraction().warning(e.message());
        // UpdateActions restores the buttons after the failed start.
        UpdateActions();
        return;
    } catch (const std::exception &e) {
        showHandlerError(e, "btnRecordClick");
        UpdateActions();
        return;
    }
    // A recording has no known length, so the bar gets a fixed 0 to 100 range and recordingLevel
    // fills it with the input level.
    pbLevel->setRange(0, 100);
    pbLevel->setValue(0);
    lblPosition->setText(MillisecondsText(0, TTimeTextForm::Automatic));
    audioStarted();
}

void TfrmJailLogRecord::btnPlayClick()
{
    if (!hasAudioNote())
        return;
    try {
        prepareAudio();
        m_player->play(
            m_jailLog.qrySpecificJailLog().fieldByName(kAudioField).asBytes());
    } catch (const EAudioNoteError &e) {
        userInteraction().error(e.message());
        return;
    } catch (const EAudioUnavailable &e) {
        userInteraction().warning(e.message());
        return;
    } catch (const std::exception &e) {
        showHandlerError(e, "btnPlayClick");
        return;
    }
    // For playback the bar's range is the note's length in milliseconds; qMax keeps the top at
    // least 1, so a zero-length note gives 0 to 1 rather than an empty range, and a 4500 ms note
    // gives 0 to 4500 with playingLevel setting the position.
    const qint64 length = m_player->lengthMs();
    pbLevel->setRange(0, int(qMax<qint64>(1, length)));
    pbLevel->setValue(0);
    // Kept in a member so playingLevel can append the same total on every tick.
    FAudioLength = MillisecondsText(length, TTimeTextForm::Seconds) + QStringLiteral(" s");
    lblPosition->setText(MillisecondsText(0, TTimeTextForm::Automatic) + QLatin1Char('/')
                         + FAudioLength);
    audioStarted();
}

void TfrmJailLogRecord::btnPauseClick()
{
    // When the player is active it gets the toggle; the recorder gets it only when the player is
    // not active.
    if (m_player && m_player->isActive())
        m_player->togglePaused();
    else if (m_recorder && m_recorder->isActive())
        m_recorder->togglePaused();
    updateAudioButtons();
}

void TfrmJailLogRecord::btnStopClick()
{
    // The player is stopped only while active; otherwise the recorder, when it exists, is told to
    // stop whether or not it is recording.
    if (m_player && m_player->isActive())
        m_player->stop();
    else if (m_recorder)
        m_recorder->stop();
    // Any pause left on the player is cleared after the stop.
    if (m_player)
        m_player->setPaused(false);
    updateAudioButtons();
}

void TfrmJailLogRecord::audioStarted()
{
    updateAudioButtons();
    btnStop->setFocus();
}

void TfrmJailLogRecord::recordingLevel()
{
    lblPosition->setText(MillisecondsText(m_recorder->positionMs(), TTimeTextForm::Automatic));
    // While recording the bar shows the input's level: silence shows as nothing.
    pbLevel->setValue(m_recorder->level());
}

void TfrmJailLogRecord::playingLevel()
{
    const qint64 position = m_player->positionMs();
    lblPosition->setText(MillisecondsText(position, TTimeTextForm::Automatic)
                         + QLatin1Char('/') + FAudioLength);
    pbLevel->setValue(int(position));
}

// Resets the position and bar, takes the edit lock again and stores the wave in the audio field; a
// failure is shown, and UpdateActions still runs so the buttons leave the busy state either way.
void TfrmJailLogRecord::RecordingEnded(const QByteArray &wave)
{
    lblPosition->setText(MillisecondsText(0, TTimeTextForm::Automatic));
    pbLevel->setValue(0);
    try {
        startEditing();
        m_jailLog.qrySpecificJailLog().fieldByName(kAudioField).setAsBytes(wave);
    } catch (const std::exception &e) {
        userInteraction().error(errorMessage(e));
    }
    UpdateActions();
    btnPlay->setFocus();
}

// Recomputes whether recording is allowed: only when actEditNotes is disabled and the log reports
// the record editable, with any exception while asking counting as not editable.
void TfrmJailLogRecord::PlayingEnded()
{
    bool mayEdit = false;
    try {
        mayEdit = m_jailLog.CanEditLogRecord();
    } catch (const std::exception &) {
        mayEdit = false;
    }
    m_recordAllowed = !actEditNotes->isEnabled() && mayEdit;
    // A full bar shows that playback reached its end.
    pbLevel->setValue(pbLevel->maximum());
    UpdateActions();
    btnPlay->setFocus();
}

// Stops player and recorder without checking whether either is active.
void TfrmJailLogRecord::endAudio()
{
    if (m_player)
        m_player->stop();
    if (m_recorder)
        m_recorder->stop();
}
