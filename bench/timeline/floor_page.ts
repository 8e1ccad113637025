// The timeline's floor: a session's content as plain HTML, with no framework and one small style
// sheet: each turn's title and prompt, every part of its replies (text and reasoning as paragraphs and
// code, each tool call with its title and output) and its changed files. A bare WebKitGTK window that
// requests the messages and inserts this markup into its loaded page, as the app gets its content, is
// what opening, holding and scrolling the same content costs at the least.

interface FloorPart {
  type: string
  text?: string
  tool?: string
  state?: { title?: string; output?: string; error?: string }
}
interface FloorMessage {
  info: {
    id: string
    role: string
    parentID?: string
    summary?: { title?: string; diffs?: { file: string; additions: number; deletions: number }[] }
  }
  parts: FloorPart[]
}

const escape = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')

/** Paragraphs and fenced code of a text, without any other Markdown. */
function blocks(text: string): string {
  return text
    .split(/(```[\s\S]*?```)/)
    .map((chunk) =>
      chunk.startsWith('```')
        ? `<pre><code>${escape(chunk.replace(/^```\w*\n?/, '').replace(/```$/, ''))}</code></pre>`
        : chunk
            .split(/\n{2,}/)
            .filter((paragraph) => paragraph.trim())
            .map((paragraph) => `<p>${escape(paragraph)}</p>`)
            .join(''),
    )
    .join('')
}

function part(entry: FloorPart): string {
  if (entry.type === 'text' || entry.type === 'reasoning') return blocks(entry.text ?? '')
  if (entry.type !== 'tool') return ''
  const output = entry.state?.output ?? entry.state?.error ?? ''
  return `<div class="tool">${escape(entry.tool ?? '')} ${escape(entry.state?.title ?? '')}</div>${output ? `<pre>${escape(output)}</pre>` : ''}`
}

function turn(user: FloorMessage, replies: FloorMessage[]): string {
  const title = user.info.summary?.title ?? ''
  const prompt = user.parts.find((entry) => entry.type === 'text')?.text ?? ''
  const files = user.info.summary?.diffs ?? []
  return [
    `<section id="message-${user.info.id}">`,
    `<h1>${escape(title)}</h1>`,
    `<div class="prompt">${escape(prompt)}</div>`,
    ...replies.flatMap((reply) => reply.parts.map(part)),
    ...files.map((file) => `<div class="file">${escape(file.file)} <span>+${file.additions} -${file.deletions}</span></div>`),
    '</section>',
  ].join('')
}

const STYLE = `body{margin:0;font:14px/1.5 sans-serif;background:#fafafa;color:#222}
main{max-width:800px;margin:0 auto;padding:24px 24px 240px}
section{margin-bottom:128px}h1{font-size:16px;font-weight:500;margin:0 0 8px}
.prompt{white-space:pre-wrap;padding:8px 12px;border:1px solid #ddd;border-radius:6px}
.tool{color:#666;margin:12px 0 4px}
pre{background:#f0f0f0;padding:8px;overflow-x:auto}.file{padding:6px 0;border-top:1px solid #eee}`

/** The markup of a session's messages (as `GET /session/{id}/message` answers them): one section a turn. */
function floorMarkup(messages: FloorMessage[]): string {
  const turns: string[] = []
  messages.forEach((message, index) => {
    if (message.info.role !== 'user') return
    const replies: FloorMessage[] = []
    for (const next of messages.slice(index + 1)) {
      if (next.info.role === 'user') break
      if (next.info.parentID === message.info.id) replies.push(next)
    }
    turns.push(turn(message, replies))
  })
  return turns.join('\n')
}

/** Turns the page the floor window has loaded into an empty one with the floor's style sheet. */
export const FLOOR_SHELL = `document.documentElement.innerHTML = ${JSON.stringify(`<head><meta charset="utf-8"><title>Korth floor</title><style>${STYLE}</style></head><body><main></main></body>`)}`

/**
 * Opens a session in the loaded floor page the way the app gets it: the messages requested from the
 * agent server (arguments: their address and the directory header), their markup inserted into the
 * page, the view scrolled to its bottom. Answers with the time from the request to the frame after
 * the last turn was laid out at the bottom of the view.
 */
export const FLOOR_OPEN = `
  const [url, directory] = arguments
  const done = arguments[arguments.length - 1]
  const escape = ${escape}
  ${blocks}
  ${part}
  ${turn}
  ${floorMarkup}
  const start = performance.now()
  fetch(url, { headers: { 'x-quenra-directory': directory } })
    .then((response) => response.json())
    .then((messages) => {
      document.querySelector('main').innerHTML = floorMarkup(messages)
      scrollTo(0, document.documentElement.scrollHeight)
      requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)))
    })
    .catch((error) => done(String(error)))`

/** Empties the floor page again, as the app shows an empty session. */
export const FLOOR_CLOSE = `document.querySelector('main').replaceChildren(); scrollTo(0, 0)`
