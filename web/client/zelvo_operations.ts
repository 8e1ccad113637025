// The real-estate operation group of the server client. Its four sub-groups are filled in with the
// real-estate workspace's operations; they hang on the same transport as every other group.
import type { OperationGroupSpec } from './operations'

export const realEstateOperations = {
  listings: {},
  search: {},
  clients: {},
  tags: {},
} as const satisfies OperationGroupSpec
