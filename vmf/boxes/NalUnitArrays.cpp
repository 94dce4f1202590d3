// NAL unit arrays of the decoder configuration records.
#include "vmf/boxes/NalUnitArrays.h"

// Only the first array whose type matches receives the unit. A type with no array yet gets a new
// one at the end of mArrays.
void NalUnitArrays::addNalUnit(const VMF::Vector<uint8_t>& nalUnit, uint8_t nalUnitType, uint8_t arrayCompleteness)
{
    NalUnitArray* array = nullptr;
    for (NalUnitArray& candidate : mArrays) {
        if (candidate.nalUnitType == nalUnitType) {
            array = &candidate;
            break;
        }
    }
    // A new array keeps the completeness passed with its first unit, and later units of that type
    // do not change it. The pointer is taken after push_back, so growth of mArrays cannot leave it
    // pointing at old storage.
    if (array == nullptr) {
        NalUnitArray created;
        created.arrayCompleteness = arrayCompleteness;
        created.nalUnitType = nalUnitType;
        mArrays.push_back(std::move(created));
        ++mArrayCount;
        array = &mArrays.back();
    }
    // Zeros counted up to, not including, the last byte.
    std::size_t zeros = 0;
    // The loop stops one byte short of the end, so nalUnit[zeros] stays in range. An empty unit
    // skips both steps and is stored empty.
    while (zeros + 1 < nalUnit.size() && nalUnit[zeros] == 0) {
        ++zeros;
    }
    std::size_t start = 0;
    // At least two zeros followed by 0x01 are stripped. For 00 00 01 65, zeros is 2, start is 3
    // and only 65 is kept. For 00 01 65 (one zero) or a unit of only zeros, every byte is kept.
    if (zeros >= 2 && nalUnit[zeros] == 0x01) {
        start = zeros + 1;
    }
    array->nalUnits.emplace_back(nalUnit.begin() + static_cast<std::ptrdiff_t>(start), nalUnit.end());
}

const NalUnitArray* NalUnitArrays::find(uint8_t nalUnitType) const
{
    for (const NalUnitArray& array : mArrays) {
        if (array.nalUnitType == nalUnitType) {
            return &array;
        }
    }
    return nullptr;
}

void NalUnitArrays::appendFirstUnit(VMF::Vector<uint8_t>& bytes, uint8_t nalUnitType) const
{
    const NalUnitArray* array = find(nalUnitType);
    if (array == nullptr || array->nalUnits.empty()) {
        return;
    }
    // The start code is always four bytes, however the stored unit was prefixed when it was added.
    static const uint8_t kStartCode[] = {0x00, 0x00, 0x00, 0x01};
    bytes.insert(bytes.end(), kStartCode, kStartCode + 4);
    bytes.insert(bytes.end(), array->nalUnits.front().begin(), array->nalUnits.front().end());
}
