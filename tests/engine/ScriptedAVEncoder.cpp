/*
 * Builds real Ogg page scripts with libogg and plays them back on a thread. MakeTwoStreamOggScript
 * puts each packet into a page of its own, one BOS header and then the data pages for each serial.
 * It places all headers first, then alternates data pages by serial. run writes each page to every
 * output and enters sync pages into the seek index. It can stop before page m_holdAt until release
 * or stopStreams, and closes the outputs and the index at the end.
 */
#include "tests/engine/ScriptedAVEncoder.h"

#include <ogg/ogg.h>

#include "engine/streams/IOutputStream.h"

namespace {

ScriptedPage CopyPage(const ogg_page& page, std::int64_t syncSample) {
  ScriptedPage p;
  // An ogg_page points into the stream state's own buffers, which the next packetin or flush
  // reuses, so the bytes are copied out.
  p.bytes.assign(page.header, page.header + page.header_len);
  p.bytes.insert(p.bytes.end(), page.body, page.body + page.body_len);
  p.serial = ogg_page_serialno(&page);
  p.syncSample = syncSample;
  return p;
}

}  // namespace

std::vector<ScriptedPage> MakeTwoStreamOggScript(int pagesPerStream, int bytesPerPacket, int syncEvery) {
  std::vector<ScriptedPage> headers[2], data[2];
  for (int serial = 0; serial < 2; ++serial) {
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    std::vector<unsigned char> payload(static_cast<std::size_t>(bytesPerPacket));
    ogg_packet packet{};
    packet.packet = payload.data();
    packet.bytes = bytesPerPacket;
    packet.b_o_s = 1;
    packet.granulepos = 0;
    ogg_stream_packetin(&os, &packet);
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) headers[serial].push_back(CopyPage(page, -1));
    for (int i = 0; i < pagesPerStream; ++i) {
      // The payload is changed for each packet, so no two data pages are alike.
      for (auto& b : payload) b = static_cast<unsigned char>(b * 31 + i + serial + 1);
      packet.b_o_s = 0;
      packet.e_o_s = i == pagesPerStream - 1;
      packet.granulepos = (i + 1) * 1000;
      packet.packetno = i + 1;
      ogg_stream_packetin(&os, &packet);
      while (ogg_stream_flush(&os, &page))
        data[serial].push_back(CopyPage(page, i % syncEvery == 0 ? std::int64_t{i} * 1000 : -1));
    }
    ogg_stream_clear(&os);
  }
  std::vector<ScriptedPage> script;
  for (auto& h : headers[0]) script.push_back(h);
  for (auto& h : headers[1]) script.push_back(h);
  // When one stream has more pages, its remaining pages follow once the other's run out.
  for (std::size_t i = 0; i < std::max(data[0].size(), data[1].size()); ++i)
    for (int serial = 0; serial < 2; ++serial)
      if (i < data[serial].size()) script.push_back(data[serial][i]);
  return script;
}

void ScriptedAVEncoder::startStreams() {
  // exchange makes a second start a no-op.
  if (m_started.exchange(true)) return;
  m_thread = std::thread([this] { run(); });
}

void ScriptedAVEncoder::stopStreams() {
  m_abort = true;
  // Setting the event wakes a thread held before m_holdAt, and it then sees m_abort and stops
  // writing.
  m_released.set();
  if (m_thread.joinable()) m_thread.join();
  m_stopped = true;
}

void ScriptedAVEncoder::run() {
  for (IOutputStream* out : m_outputs) out->begin();
  for (std::size_t i = 0; i < m_script.size() && !m_abort; ++i) {
    if (i == m_holdAt) m_released.wait();
    if (m_abort) break;
    const ScriptedPage& page = m_script[i];
    // The entry takes m_written before this page is added, which is the offset where the page
    // begins.
    if (page.syncSample >= 0) m_index.addEntry(m_written, page.serial, page.syncSample, page.syncSample / 44);
    for (IOutputStream* out : m_outputs) (void)out->write(page.bytes.data(), page.bytes.size());
    m_written += static_cast<std::int64_t>(page.bytes.size());
  }
  // The outputs and the index are closed even when the run was aborted.
  for (IOutputStream* out : m_outputs) (void)out->close();
  m_index.streamClosed();
}
