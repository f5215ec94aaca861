#pragma once

#include <cstddef>
#include <cstdint>

/** The fuzz targets. Each takes any byte string, drives one part of the updater with it and
    checks what must hold for every input; a broken rule goes to the violation handler.
    libFuzzer runs them (scripts/fuzz.sh); the test build replays their corpora. */
namespace fuzz
{

/** Messages from the pedal's port reaching the MIDI link around a request. */
void fuzzLinkMessages(const std::uint8_t* data, std::size_t size);

/** A stored data reply: 8-to-7 unpacking and reading the number in both forms. */
void fuzzNumberReply(const std::uint8_t* data, std::size_t size);

/** An arbitrary firmware image cut into packages by the model. */
void fuzzImageCutting(const std::uint8_t* data, std::size_t size);

} // namespace fuzz
