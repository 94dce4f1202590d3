// Sample table parse, count checks and write.
#include "vmf/boxes/SampleTableBox.h"

#include "vmf/boxes/LogStream.h"
#include "vmf/reader/base/Exceptions.h"
#include "vmf/reader/base/SmallVector.h"

namespace {
// This marks that no counting child (ctts, sbgp, stsz or stts) has been parsed yet.
constexpr int64_t kUnknownCount = -1;
constexpr const char* kNoSampleCount = "SampleToTableBox does not determine number of samples";
} // namespace

SampleTableBox::SampleTableBox() : Box(fourCC("stbl")) {}

void SampleTableBox::checkSampleCount(
    int64_t& sampleCount, uint64_t childCount, const char* overMax, const char* nonMatching)
{
    // The first counting child fixes sampleCount, bounded by kMaxTrackSampleCount, and each later
    // one must equal it exactly. For example, stts giving 100 and then stsz giving 99 throws the
    // stsz non-matching text.
    if (sampleCount == kUnknownCount) {
        if (childCount > kMaxTrackSampleCount) {
            throw RuntimeError(overMax);
        }
        sampleCount = static_cast<int64_t>(childCount);
    } else if (static_cast<uint64_t>(sampleCount) != childCount) {
        throw RuntimeError(nonMatching);
    }
}

void SampleTableBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    // An empty stbl is refused at once, with the same text as a table that has no counting child.
    if (stream.getRemainingBytes() == 0) {
        throw RuntimeError(kNoSampleCount);
    }
    // Children are handled in file order. Whether stsc and stss get a limit therefore depends on
    // whether a counting child came before them.
    int64_t sampleCount = kUnknownCount;
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        switch (type) {
        case fourCC("stco"):
        case fourCC("co64"):
            mChunkOffsetBox.parseBox(child);
            break;
        case fourCC("cslg"):
            // Each cslg, ctts or edts replaces any earlier one of its kind; only the last is kept.
            mCompositionToDecodeBox = VMF::makeShared<CompositionToDecodeBox>();
            mCompositionToDecodeBox->parseBox(child);
            break;
        case fourCC("ctts"):
            mCompositionOffsetBox = VMF::makeShared<CompositionOffsetBox>();
            mCompositionOffsetBox->parseBox(child);
            checkSampleCount(sampleCount, mCompositionOffsetBox->getSampleCount(),
                "Over max sample counts from ctts to rest of sample table",
                "Non-matching sample counts from ctts to rest of sample table");
            break;
        case fourCC("edts"):
            mEditBox = VMF::makeShared<EditBox>();
            mEditBox->parseBox(child);
            break;
        case fourCC("sbgp"): {
            // Every sbgp is kept, but each one's number of samples must agree with the track count
            // before it is stored.
            SampleToGroupBox sampleToGroup;
            sampleToGroup.parseBox(child);
            checkSampleCount(sampleCount, sampleToGroup.getNumberOfSamples(),
                "Over max sample counts from sbgp to rest of sample table",
                "Non-matching sample counts from sbgp to rest of sample table");
            mSampleToGroupBoxes.push_back(std::move(sampleToGroup));
            break;
        }
        case fourCC("sgpd"): {
            auto description = VMF::makeUnique<SampleGroupDescriptionBox>();
            description->parseBox(child);
            // Only the last sgpd survives, since each one replaces the pointer.
            mSampleGroupDescriptionBox = std::move(description);
            break;
        }
        case fourCC("stsc"):
            // stsc is limited here only if the count is already known. checkTotals sets the limit
            // again once every child has been read.
            if (sampleCount != kUnknownCount) {
                mSampleToChunkBox.setSampleCountLimit(sampleCount);
            }
            mSampleToChunkBox.parseBox(child);
            break;
        case fourCC("stsd"):
            mSampleDescriptionBox.parseBox(child);
            break;
        case fourCC("stss"):
            // The limit is set before parsing because SyncSampleBox tests it inside its parse.
            // mHasSyncSampleBox records that the box was present.
            mSyncSampleBox = VMF::makeShared<SyncSampleBox>();
            if (sampleCount != kUnknownCount) {
                mSyncSampleBox->setSampleCountLimit(sampleCount);
            }
            mSyncSampleBox->parseBox(child);
            mHasSyncSampleBox = true;
            break;
        case fourCC("stsz"):
            mSampleSizeBox.parseBox(child);
            checkSampleCount(sampleCount, mSampleSizeBox.getSampleCount(),
                "Over max sample counts from stsz to rest of sample table",
                "Non-matching sample counts from stsz to rest of sample table");
            break;
        case fourCC("stts"):
            mTimeToSampleBox.parseBox(child);
            checkSampleCount(sampleCount, mTimeToSampleBox.getSampleCount(),
                "Over max sample counts from stts to rest of sample table",
                "Non-matching sample counts from stts to rest of sample table");
            break;
        default:
            // Unknown children are skipped with a warning and never cause an error.
            logWarning() << "Skipping unknown box of type '" << fourCCToString(type) << "' inside SampleTableBox"
                         << std::endl;
            break;
        }
    }
    if (sampleCount == kUnknownCount) {
        throw RuntimeError(kNoSampleCount);
    }
    checkTotals(sampleCount);
}

void SampleTableBox::checkTotals(int64_t sampleCount)
{
    // chunkSamples is the number of samples the sample-to-chunk runs give across all chunk
    // offsets. It may not exceed the stts count, and the stts and stsz counts must be equal. For
    // example, stts and stsz of 10 with runs giving 12 samples throws.
    const uint32_t chunkCount = static_cast<uint32_t>(mChunkOffsetBox.chunkOffsets().size());
    const uint64_t chunkSamples = mSampleToChunkBox.countSamples(chunkCount);
    SmallVector<uint32_t, 2> counts;
    counts.push_back(mTimeToSampleBox.getSampleCount());
    counts.push_back(mSampleSizeBox.getSampleCount());
    if (counts.at(0) != counts.at(1) || counts.at(0) < chunkSamples) {
        throw RuntimeError("SampleToTableBox contains boxes with mismatching sample counts");
    }
    // The final count replaces any limit set during the loop, before the chunk map is checked and
    // prepared for decoding.
    mSampleToChunkBox.setSampleCountLimit(sampleCount);
    mSampleToChunkBox.decodeEntries(chunkCount);
}

void SampleTableBox::writeBox(BitStream& stream)
{
    // Children are written in a fixed order rather than the file order they were read in, and
    // optional children only when present.
    writeBoxHeader(stream);
    mSampleDescriptionBox.writeBox(stream);
    mTimeToSampleBox.writeBox(stream);
    mSampleToChunkBox.writeBox(stream);
    mChunkOffsetBox.writeBox(stream);
    mSampleSizeBox.writeBox(stream);
    if (mSyncSampleBox) {
        mSyncSampleBox->writeBox(stream);
    }
    if (mCompositionOffsetBox) {
        mCompositionOffsetBox->writeBox(stream);
    }
    if (mCompositionToDecodeBox) {
        mCompositionToDecodeBox->writeBox(stream);
    }
    if (mEditBox) {
        mEditBox->writeBox(stream);
    }
    if (mSampleGroupDescriptionBox) {
        mSampleGroupDescriptionBox->writeBox(stream);
    }
    // Every stored sbgp is written, in the order in which they were read.
    for (SampleToGroupBox& sampleToGroup : mSampleToGroupBoxes) {
        sampleToGroup.writeBox(stream);
    }
    updateSize(stream);
}
