// The port trace: the adapter's trace hook, collected into one list.
#include "tests/support/port_trace.h"

#include "platform/pc/adapter.h"

namespace test_support {

namespace {

std::vector<PortAccess> g_accesses;

void Record(bool write, uint16_t port, uint8_t value) { g_accesses.push_back({write, port, value}); }

}  // namespace

PortRecorder::PortRecorder() {
  g_accesses.clear();
  pc::AdapterSetTrace(Record);
}

PortRecorder::~PortRecorder() { pc::AdapterSetTrace(nullptr); }

const std::vector<PortAccess>& PortRecorder::accesses() const { return g_accesses; }

void PortRecorder::Clear() { g_accesses.clear(); }

}  // namespace test_support
