/*
 * Rewrites each LF byte written through this stream as the configured line end before forwarding
 * it to the parent stream, and reports how many input bytes made it through.
 */
#include "xml/wxNativeNewlinesFilterStream.h"

#include <wx/textbuf.h>

wxNativeNewlinesFilterStream::wxNativeNewlinesFilterStream(wxOutputStream& parent)
    : wxNativeNewlinesFilterStream(parent, wxTextBuffer::GetEOL()) {}

wxNativeNewlinesFilterStream::wxNativeNewlinesFilterStream(wxOutputStream& parent, const wxString& lineEnd)
    : wxFilterOutputStream(parent), m_lineEnd(lineEnd.utf8_str().data()) {}

wxNativeNewlinesFilterStream::~wxNativeNewlinesFilterStream() = default;

size_t wxNativeNewlinesFilterStream::OnSysWrite(const void* buffer, size_t size) {
  const char* bytes = static_cast<const char*>(buffer);
  // With a plain LF line end, bytes pass through unchanged, so the parent's count equals the input
  // count.
  if (m_lineEnd == "\n") {
    m_parent_o_stream->Write(bytes, size);
    const size_t written = m_parent_o_stream->LastWrite();
    if (written != size || !m_parent_o_stream->IsOk()) m_lasterror = wxSTREAM_WRITE_ERROR;
    return written;
  }
  std::string out;
  out.reserve(size + size / 16);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] == '\n') {
      out += m_lineEnd;
    } else {
      out += bytes[i];
    }
  }
  m_parent_o_stream->Write(out.data(), out.size());
  const size_t accepted = m_parent_o_stream->LastWrite();
  // On full acceptance report the input size rather than the expanded output size, because callers
  // count their own bytes.
  if (accepted == out.size() && m_parent_o_stream->IsOk()) return size;
  m_lasterror = wxSTREAM_WRITE_ERROR;
  // Count only the input bytes whose whole output reached the parent.
  size_t consumed = 0;
  size_t produced = 0;
  // Maps accepted output back to input. For example, with CR LF, "a\nb" becomes 4 bytes; if the
  // parent took 2, 'a' fits but the line end needs 2 more, so 1 is returned.
  for (; consumed < size; ++consumed) {
    const size_t length = bytes[consumed] == '\n' ? m_lineEnd.size() : 1;
    if (produced + length > accepted) break;
    produced += length;
  }
  return consumed;
}
