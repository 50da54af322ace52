#include "fileio/native/v5/writer_ozm5_impl.h"

#include "scenegraph/node_attribute.h"

OzmWriterOzm5Impl::OzmWriterOzm5Impl(OzmIO& io, OzmManager& manager, OzmStatus& status, OzmIOSettings* settings)
    : OzmRecordWriter(io, manager, status, kOzmRecordV5), mSettings(settings)
{}

OzmWriterOzm5Impl::~OzmWriterOzm5Impl()
{
    if (mPlainNull) mPlainNull->Destroy();
}
