// The records the real-estate views read from the local agent server.

/** Plain text, or one text per language. */
export type LocalizedText = string | { vi?: string; en?: string }

export interface TagValue {
  key: string
  label: LocalizedText
}

export interface TagField {
  name: LocalizedText
  type: string
  values?: TagValue[]
}

export interface TagDef {
  key: string
  name: LocalizedText
  description?: LocalizedText
  type: string
  unit?: string
  values?: TagValue[]
  schema?: Record<string, TagField>
  group?: string
  hidden?: boolean
  editable?: boolean
}

export interface TagCatalog {
  tags?: TagDef[]
}

export type ListingId = string | number

/** Date-times arrive as ISO 8601 text or milliseconds since the epoch. */
export type DateTime = string | number

export interface Listing {
  id: ListingId
  code: string
  price: number
  status: string
  tags: Record<string, unknown>
  createdAt?: DateTime
  updatedAt?: DateTime
}

export interface ListingPage {
  data: Listing[]
  total: number
}

export interface Client {
  id: ListingId
  name: string
  phone?: string
  status: string
  readiness: string
  tags: Record<string, unknown>
  createdAt?: DateTime
  updatedAt?: DateTime
}

export interface ClientPage {
  data: Client[]
}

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
