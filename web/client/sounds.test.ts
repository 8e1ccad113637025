import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createSoundPreview, playSound, previewSound, soundOptions, soundSource } from './sounds'

describe('sound options', () => {
  it('lists 45 clips by family, 19 inside the page and 26 as files', () => {
    expect(soundOptions).toHaveLength(45)
    expect(soundOptions.map((o) => o.id.replace(/-\d\d$/, '')).filter((f, i, all) => all.indexOf(f) === i)).toEqual([
      'alert',
      'bip-bop',
      'staplebops',
      'nope',
      'yup',
    ])
    const inline = soundOptions.filter((o) => o.src.startsWith('data:audio/aac;base64,')).map((o) => o.id)
    expect(inline).toEqual([
      'alert-03',
      'alert-09',
      'bip-bop-01',
      'bip-bop-02',
      'bip-bop-05',
      'bip-bop-07',
      'bip-bop-10',
      'staplebops-01',
      'staplebops-02',
      'staplebops-05',
      'nope-01',
      'nope-03',
      'nope-04',
      'nope-06',
      'nope-07',
      'nope-09',
      'nope-10',
      'yup-02',
      'yup-06',
    ])
    expect(soundOptions.filter((o) => !inline.includes(o.id)).every((o) => /\/yup-01|\/[a-z-]+-\d\d[^/]*\.aac$/.test(o.src))).toBe(true)
    expect(soundOptions.find((o) => o.id === 'bip-bop-10')!.label).toBe('sound.option.bipbop10')
  })

  it.each([
    ['nope-03', 'data:audio/aac;base64,'],
    ['alert-01', '/alert-01'],
    ['', undefined],
    ['nope-13', undefined],
    [undefined, undefined],
  ])('soundSource(%s)', (id, prefix) => {
    const src = soundSource(id)
    if (prefix === undefined) expect(src).toBeUndefined()
    else expect(src).toContain(prefix)
  })
})

describe('playSound', () => {
  let played: { src: string; paused: boolean; currentTime: number }[]
  beforeEach(() => {
    played = []
    vi.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(function (this: HTMLMediaElement) {
      played.push(this as never)
      return Promise.resolve()
    })
    vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {})
  })
  afterEach(() => vi.restoreAllMocks())

  it('does nothing without a source', () => {
    expect(playSound(undefined)).toBeUndefined()
    expect(played).toHaveLength(0)
  })

  it('plays a clip and its stop function silences and rewinds it', () => {
    const stop = playSound(soundSource('nope-03'))!
    expect(played).toHaveLength(1)
    const audio = played[0] as unknown as HTMLAudioElement
    audio.currentTime = 0.2
    stop()
    expect(HTMLMediaElement.prototype.pause).toHaveBeenCalled()
    expect(audio.currentTime).toBe(0)
  })

  it('plays a clip file from a blob of it, fetched once', async () => {
    const fetched: string[] = []
    vi.stubGlobal('fetch', async (url: string) => (fetched.push(url), { ok: true, blob: async () => new Blob(['aac']) }))
    vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:clip')
    playSound('/assets/one-of-a-kind.aac')
    playSound('/assets/one-of-a-kind.aac')
    await vi.waitFor(() => expect(played).toHaveLength(2))
    expect(played.map((a) => a.src)).toEqual(['blob:clip', 'blob:clip'])
    expect(fetched).toEqual(['/assets/one-of-a-kind.aac'])
    vi.unstubAllGlobals()
  })

  it('a refused play stays silent', () => {
    vi.mocked(HTMLMediaElement.prototype.play).mockImplementation(() => Promise.reject(new DOMException('no', 'NotAllowedError')))
    expect(() => playSound(soundSource('yup-02'))).not.toThrow()
  })
})

describe('sound preview', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('plays only the last of quick highlights, 100 ms after it, and stops the one before', () => {
    const stops: string[] = []
    const play = vi.fn((src: string | undefined) => () => void stops.push(src!))
    const preview = createSoundPreview(play)
    for (const id of soundOptions.slice(0, 10).map((o) => o.id)) {
      preview(id)
      vi.advanceTimersByTime(30)
    }
    expect(play).not.toHaveBeenCalled()
    vi.advanceTimersByTime(70)
    expect(play.mock.calls).toEqual([[soundOptions[9].id]])
    preview('next')
    expect(stops).toEqual([soundOptions[9].id])
    vi.advanceTimersByTime(100)
    expect(play).toHaveBeenLastCalledWith('next')
  })

  it('plays every preview through the one element the first one started, as WebKit plays no new one without a gesture', () => {
    const played: { audio: HTMLMediaElement; src: string }[] = []
    vi.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(function (this: HTMLMediaElement) {
      played.push({ audio: this, src: this.src })
      return Promise.resolve()
    })
    vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {})
    previewSound(soundSource('nope-03'))
    vi.advanceTimersByTime(100)
    previewSound(soundSource('yup-02'))
    vi.advanceTimersByTime(100)
    expect(played.map((p) => p.src)).toEqual([soundSource('nope-03'), soundSource('yup-02')])
    expect(played[1].audio).toBe(played[0].audio)
    vi.restoreAllMocks()
  })
})
