// The records of the server's real-estate operations (listings, customers and the definitions of
// their tags) as the server sends them; the real-estate operation table names them as its answers.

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

/** A listing's or a customer's id: the server's number, or text. */
export type RecordId = string | number
export type ListingId = RecordId
export type ClientId = RecordId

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
  id: ClientId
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
  /** How many customers match, when the server says; the customers tab pages until it has read them all. */
  total?: number
}

/** The answer of a delete. */
export interface Deleted {
  deleted: boolean
  id: RecordId
}
