/*
 * Binds the shared record writer to version-5 records and lets the global settings' producer
 * cameras reach the model state through a plain callback.
 */
#include "fileio/native/v5/writer_ozm5_impl.h"

OzmWriterOzm5Impl::OzmWriterOzm5Impl(OzmIO& io, OzmManager& manager, OzmStatus& status, OzmIOSettings* settings)
    : OzmRecordWriter(io, manager, status, kOzmRecordV5), mSettings(settings)
{}

void OzmWriterOzm5Impl::WriteProducerCamera(void* writer, OzmCamera& camera)
{
    auto& self = *static_cast<OzmWriterOzm5Impl*>(writer);
    OzmVersion5Records::WriteProducerCamera(self, self.mModels, camera);
}
