// Reading and writing a bank-like JSON text of about 1 MB (programs of 193 named parameter values with
// metadata) with our JSON reader and writer, against nlohmann-json (the reference) on the same text.

#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/json/JSONSerializer.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>

namespace
{
using Pyravin::NamedVariantSet;
using Pyravin::String;
using Pyravin::Variant;

// Draws from the caller's generator, so programs made in a row hold different values, while a
// fixed seed reproduces the whole sequence.
Variant makeProgram(std::mt19937& random, int index)
{
    NamedVariantSet parameters;
    for (int p = 0; p < 193; ++p)
    {
        // Ends in p itself, which keeps all names distinct: p = 3 and p = 23 share the slot digit
        // 3 but differ in the number at the end.
        const String name = String("Slot") + (p % 10) + String(" Parameter ") + p;
        // p = 0, 7, ..., 189 give 28 integers from 0 to 3; the other 165 values are doubles from 0
        // to 0.99999 in steps of 0.00001. Both number forms thus occur in the text.
        if (p % 7 == 0)
            parameters.set(name, Variant(int(random() % 4)));
        else
            parameters.set(name, Variant(double(random() % 100000) / 100000.0));
    }
    NamedVariantSet metadata;
    // The quotes here, and the line break and tab in the notes, need escapes in JSON, so reading
    // and writing also pass through the escape handling.
    metadata.set(String("Cab1Model"), Variant("Vevizu4 2x12 \"Closed\""));
    metadata.set(String("Cab2Model"), Variant("User IR"));
    metadata.set(String("Notes"), Variant("Line one\nLine two\tand a tab"));
    metadata.set(String("Tempo"), Variant(120.0 + index));

    NamedVariantSet program;
    program.set(String("name"), Variant(String("Preset ") + index));
    program.set(String("version"), Variant(3));
    program.set(String("parameters"), Variant(parameters));
    program.set(String("metadata"), Variant(metadata));
    return Variant(program);
}

/** A bank of as many programs as make about 1 MB of text. */
const String& bankText()
{
    // Built once, on the first call, and shared by the benchmarks. They call this function outside
    // their timed loops, so the build is not measured.
    static const String text = []
    {
        std::mt19937 random(1);
        Pyravin::Array<Variant> programs;
        Variant bank(Variant::Type::Object);
        bank.objectValue().set(String("name"), Variant("Default"));
        bank.objectValue().set(String("version"), Variant(2));
        String result;
        // The size tested is that of the last serialised text, which stays empty until 16 programs
        // exist. The bank therefore holds a multiple of 16 programs and may pass the limit by up
        // to one batch.
        for (int i = 0; result.getSizeInBytes(false) < 1000000; ++i)
        {
            programs.insertLast(makeProgram(random, i));
            // True for i = 15, 31, 47 and so on. Serialising the growing bank after every program
            // would repeat far more work.
            if (i % 16 == 15)
            {
                Variant list(Variant::Type::Array);
                list = programs;
                bank.objectValue().set(String("programs"), list);
                result = Pyravin::JSONSerializer::serialize(bank);
            }
        }
        return result;
    }();
    return text;
}

void setBytes(benchmark::State& state)
{
    // The rate counts the bytes of the shared text for writers too, whatever length their own
    // output has, so all five figures use the same measure.
    state.SetBytesProcessed(int64_t(state.iterations()) * bankText().getSizeInBytes(false));
}

void JSONParserRead(benchmark::State& state)
{
    const String& text = bankText();
    for (auto _ : state)
    {
        // Declared inside the loop, so destroying the parsed tree is part of the time, as it is in
        // the nlohmann-json readers.
        Variant bank;
        benchmark::DoNotOptimize(Pyravin::JSONParser::parse(text, bank).isSuccess());
    }
    setBytes(state);
}

void NlohmannRead(benchmark::State& state)
{
    const std::string text = bankText().toStdString();
    for (auto _ : state)
    {
        nlohmann::json bank = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(bank.size());
    }
    setBytes(state);
}

// ordered_json keeps members in the order of the text, whereas the default json type stores them
// sorted by key; the two differ in the cost of inserting a member.
void NlohmannOrderedRead(benchmark::State& state)
{
    const std::string text = bankText().toStdString();
    for (auto _ : state)
    {
        nlohmann::ordered_json bank = nlohmann::ordered_json::parse(text);
        benchmark::DoNotOptimize(bank.size());
    }
    setBytes(state);
}

void JSONSerializerWrite(benchmark::State& state)
{
    Variant bank;
    // Parsed once before the loop, so that only the writing is timed.
    Pyravin::JSONParser::parse(bankText(), bank);
    for (auto _ : state)
        benchmark::DoNotOptimize(Pyravin::JSONSerializer::serialize(bank).getSizeInBytes(false));
    setBytes(state);
}

void NlohmannWrite(benchmark::State& state)
{
    const nlohmann::json bank = nlohmann::json::parse(bankText().toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(bank.dump().size());
    setBytes(state);
}
} // namespace

BENCHMARK(JSONParserRead)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannRead)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannOrderedRead)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONSerializerWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannWrite)->Unit(benchmark::kMillisecond);
