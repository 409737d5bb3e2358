#include "engine/ogg/OggPageRecord.h"

#include "engine/streams/IOutputStream.h"

OggPageRecord::OggPageRecord(const ogg_page& page)
    : m_eos(ogg_page_eos(&page) != 0),
      m_header(page.header, page.header + page.header_len),
      m_body(page.body, page.body + page.body_len) {}

void OggPageRecord::setSyncPoint(std::int64_t sample) {
  m_syncPoint = true;
  m_syncSample = sample;
}

Status OggPageRecord::write(IOutputStream& out) const {
  FW_RETURN_IF_ERROR(out.write(m_header.data(), m_header.size()));
  // A page holding only an empty packet has no body; its data() may be null,
  // which no sink should have to accept.
  if (m_body.empty()) return Status::Ok();
  return out.write(m_body.data(), m_body.size());
}
