// Cuts the decoded text of a server-sent event stream into events. The text arrives in pieces of
// whatever size the network hands over, and a streamed reply resends its whole text in every
// update, so each piece is searched once for the blank line that ends an event, and an unfinished
// event grows by concatenation, which the engine flattens once, when the event is read (an array
// joined instead cost WebKit twice as long). Its size is bounded: a server that sends a line without
// end must not take the page's memory with it.

/**
 * The longest event taken in, in characters of its text. The largest event the agent server sends is
 * a part update carrying an attachment as a data URL: at most 20 MB, about 27 MiB as base64.
 */
export const MAX_EVENT_CHARS = 32 * 1024 * 1024

export interface SseEvent {
  data?: string
  id?: string
  retry?: number
}

/** An event that grew past the bound: dropped, with its id when it named one before its data. */
export interface RefusedEvent {
  id?: string
}

export interface SseParser {
  /**
   * Takes the next piece of text and returns the events it completed. Once an event grows past the
   * bound it is refused (`refused()`), and the parser takes in nothing more.
   */
  push(text: string): SseEvent[]
  /** The unfinished event's text so far. */
  rest(): string
  refused(): RefusedEvent | undefined
}

/** Strips a field's name and the white space after it (the `\s` of `data:\s*`). */
const fieldValue = (block: string, from: number, to: number) => block.slice(from, to).trimStart()

/** One event's fields; a carriage return is not a line end. */
export function parseSseBlock(block: string): SseEvent {
  const event: SseEvent = {}
  let data: string | undefined
  for (let from = 0; from <= block.length;) {
    let to = block.indexOf('\n', from)
    if (to < 0) to = block.length
    if (block.startsWith('data:', from)) {
      const value = fieldValue(block, from + 5, to)
      data = data === undefined ? value : `${data}\n${value}`
    } else if (block.startsWith('id:', from)) {
      event.id = fieldValue(block, from + 3, to)
    } else if (block.startsWith('retry:', from)) {
      const value = Number.parseInt(fieldValue(block, from + 6, to), 10)
      // Zero or less would mean reconnecting with no pause at all.
      if (value > 0) event.retry = value
    }
    from = to + 1
  }
  if (data !== undefined) event.data = data
  return event
}

const ID_SEARCH_CHARS = 4096

/** The id an unfinished event named in its complete lines before the bound was reached. */
function idBeforeData(head: string): string | undefined {
  let id: string | undefined
  for (let from = 0; ;) {
    const to = head.indexOf('\n', from)
    if (to < 0 || head.startsWith('data:', from)) return id
    if (head.startsWith('id:', from)) id = fieldValue(head, from + 3, to)
    from = to + 1
  }
}

export function createSseParser(maxEventChars: number = MAX_EVENT_CHARS): SseParser {
  let unfinished = ''
  let endsWithNewline = false
  let refusal: RefusedEvent | undefined

  const take = (tail: string) => {
    const text = unfinished + tail
    unfinished = ''
    endsWithNewline = false
    return text
  }
  const refuse = (last: string) => {
    // Only the start is read for an id: the event's lines after it may be as long as the event.
    const head = unfinished.slice(0, ID_SEARCH_CHARS)
    refusal = { id: idBeforeData(head + last.slice(0, ID_SEARCH_CHARS - head.length)) }
    unfinished = ''
  }

  return {
    push(text) {
      const events: SseEvent[] = []
      if (refusal || !text.length) return events
      let start = 0
      // The blank line may straddle two pieces.
      if (endsWithNewline && text.startsWith('\n')) {
        events.push(parseSseBlock(take('').slice(0, -1)))
        start = 1
      }
      for (let end = text.indexOf('\n\n', start); end >= 0; end = text.indexOf('\n\n', start)) {
        if (unfinished.length + end - start > maxEventChars) {
          refuse(text.slice(start, end))
          return events
        }
        events.push(parseSseBlock(take(text.slice(start, end))))
        start = end + 2
      }
      if (start < text.length) {
        const tail = start ? text.slice(start) : text
        if (unfinished.length + tail.length > maxEventChars) {
          refuse(tail)
          return events
        }
        unfinished += tail
        endsWithNewline = tail.endsWith('\n')
      }
      return events
    },
    rest: () => unfinished,
    refused: () => refusal,
  }
}
