#include "app/core/JobSettings.h"

#include "app/core/VideoSettingsFile.h"

JobSettings JobSettings::fromVideoSettings(const VideoSettings& video, const wxString& audioOnlyDataPath) {
  return JobSettings{video, audioOnlyDataPath};
}

wxString JobSettings::expireDateText() const {
  // The page always shows a date; settings made without one have no date to give.
  return video.expireDate.IsValid() ? VideoSettingsFile::expireDateText(video.expireDate) : wxString();
}
