// The agent's event stream decoder reading 10 MB of answer events, fed in
// the pieces a connection hands over (16 KiB), as tokens of a few words,
// with a status and a comment line now and then. The goal is under 100 ms
// for the 10 MB.
//
// Counters: events (events decoded per pass), mb (text fed per pass).

#include "data/agent_records.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace {

QString agentBenchStream(qsizetype bytes) {
    QString out;
    out.reserve(bytes + 256);
    int n = 0;
    while (out.size() < bytes) {
        if (n % 50 == 0) out += QStringLiteral(": the agent is writing\n\nevent: status\ndata: {\"status\": \"writing\"}\n\n");
        out += QStringLiteral("event: token\ndata: {\"content\": \"word %1 of the answer, \\u00e9t\\u00e9 \"}\n\n").arg(n);
        ++n;
    }
    out += QStringLiteral("event: done\ndata: {\"content\": \"\"}\n\n");
    return out;
}

std::vector<QString> agentBenchChunks(const QString& text, qsizetype size) {
    std::vector<QString> chunks;
    for (qsizetype at = 0; at < text.size(); at += size) chunks.push_back(text.mid(at, size));
    return chunks;
}

void BM_AgentSseDecode10MB(benchmark::State& state) {
    const QString text = agentBenchStream(qsizetype(10) << 20);
    const auto chunks = agentBenchChunks(text, qsizetype(state.range(0)));
    std::size_t events = 0;
    for (auto _ : state) {
        tolm::AgentSseParser parser;
        events = 0;
        for (const QString& chunk : chunks) events += parser.feed(chunk).size();
        benchmark::DoNotOptimize(events);
    }
    state.counters["events"] = double(events);
    state.counters["mb"] = double(text.size()) / double(1 << 20);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_AgentSseDecode10MB)->Arg(16 << 10)->Arg(1 << 10)->Unit(benchmark::kMillisecond);

} // namespace
