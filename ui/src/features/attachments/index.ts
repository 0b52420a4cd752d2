// Attachments: the "Ekler" card ("Aç", "Kaydet", inline images, "Ek bozuk").
export { AttachmentsCard, BROKEN_ATTACHMENT, MISMATCH_WARNING, sizeText } from "./AttachmentsCard";
