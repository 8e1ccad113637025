// What the real-estate views read from and send to the local agent server: the records (defined
// beside the client's real-estate operations), the editors' changes and the listing status labels.

export type {
  Client,
  ClientPage,
  DateTime,
  Listing,
  ListingId,
  RecordId,
  ListingPage,
  LocalizedText,
  TagCatalog,
  TagDef,
  TagField,
  TagValue,
} from '../client/zelvo_records'

/** What an editor hands its owner to send with `zelvo.listings.update`. */
export interface ListingChanges {
  price: number
  status: string
  tags: Record<string, unknown>
}

/** What the customer editor hands its owner to send with `zelvo.clients.update`. */
export interface ClientChanges {
  name: string
  phone?: string
  status: string
  readiness: string
  tags: Record<string, unknown>
}
