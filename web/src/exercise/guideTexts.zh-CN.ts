// Chinese words of the workout library: guides, routine summaries and phase
// texts, with the plainer privacy wording shown in discreet mode.
import type { LibraryTexts } from './routinePlans';

// The starter rhythm and the user-timed custom rhythm run the same three moves.
const kegelRhythm = [
  {
    label: '向内提拉',
    hint: '向内向上温和收紧盆底肌，臀腹放松',
    privacyLabel: '吸气聚拢',
    privacyHint: '随光圈平稳内聚',
  },
  {
    label: '顶峰保持',
    hint: '维持收缩张力，顺畅呼吸',
    privacyLabel: '稳态停留',
    privacyHint: '保持节律，自然呼吸',
  },
  {
    label: '彻底放松',
    hint: '完全卸力回落，充分休息',
    privacyLabel: '呼气舒展',
    privacyHint: '随光圈柔和舒展',
  },
] as const;

// The sciatic floss returns to the same bent-knee rest after each leg.
const bendAndNod = {
  label: '屈膝落脚微低头',
  hint: '屈膝落脚，下巴轻轻微低',
  privacyLabel: '柔和回落',
  privacyHint: '轻缓回落放松',
} as const;

export const GUIDE_TEXTS_ZH_CN: LibraryTexts = {
  cervical: {
    name: '颈椎复位',
    privacyTitle: '轴向复位',
    tagline: '坐姿唤醒深层颈屈肌，平衡探颈前倾负荷',
    whyItMatters: '头部每前探 2.5cm，颈椎负荷约增加一倍。水平收下巴与静力抗阻可在零关节磨损下恢复头颈中立轴线。',
    howToSteps: [
      '视线平视，下巴水平向后平移，使耳垂回到肩峰正上方。',
      '等长抗阻时掌根与头部温和相抵，头部保持静止不晃动。',
      '侧倾拉伸时对侧肩膀主动下沉，保持平稳呼吸。',
    ],
    cautions: ['避免快速绕环甩头或大幅度后仰挤压颈后关节。', '抗阻发力控制在 30%–40%，若手臂发麻应立即停止。'],
    modes: {
      'cervical-chintuck': {
        name: '麦肯基收下巴',
        summary: '后收 5s · 回正 3s × 6 组',
        phases: [
          {
            label: '水平收下巴',
            hint: '平视前方，下巴水平后移，后脑勺向上轻顶',
            privacyLabel: '轴向回正',
            privacyHint: '挺拔颈后，平稳呼吸',
          },
          {
            label: '舒缓归位',
            hint: '卸除紧绷，保持端正坐姿',
            privacyLabel: '柔和放松',
            privacyHint: '双肩自然下沉',
          },
        ],
      },
      'cervical-isometric': {
        name: '四向等长抗阻',
        summary: '前 / 后 / 左 / 右静力对抗各 6s × 2 轮',
        phases: [
          {
            label: '前额静力对抗',
            hint: '掌根轻抵前额，头部稳住不动，温和对抗',
            privacyLabel: '前向稳态',
            privacyHint: '稳住姿态，均匀呼吸',
          },
          {
            label: '脑后静力对抗',
            hint: '双手扶住后脑，头向后轻推对抗，颈部不动',
            privacyLabel: '后向稳态',
            privacyHint: '挺拔坐稳，保持呼吸',
          },
          {
            label: '左侧静力对抗',
            hint: '左手掌贴左侧头部，温和对抗不侧倾',
            privacyLabel: '左向稳态',
            privacyHint: '保持静止，缓慢呼吸',
          },
          {
            label: '右侧静力对抗',
            hint: '右手掌贴右侧头部，温和对抗不侧倾',
            privacyLabel: '右向稳态',
            privacyHint: '保持静止，双肩放松',
          },
        ],
      },
      'cervical-stretch': {
        name: '斜方肌与肩胛提肌拉伸',
        summary: '左右侧倾各 15s + 左右 45° 低头各 15s',
        phases: [
          {
            label: '右侧上斜方肌拉伸',
            hint: '头向左侧倾，左耳靠近左肩，右肩主动下沉',
            privacyLabel: '左侧轻倾',
            privacyHint: '轻缓侧倾，慢慢呼吸',
          },
          {
            label: '左侧上斜方肌拉伸',
            hint: '头向右侧倾，右耳靠近右肩，左肩主动下沉',
            privacyLabel: '右侧轻倾',
            privacyHint: '换侧轻倾，放松呼吸',
          },
          {
            label: '右侧肩胛提肌拉伸',
            hint: '鼻尖转向左前 45°，下巴轻收低头，右肩下沉',
            privacyLabel: '左前低头',
            privacyHint: '视线轻落，平稳呼吸',
          },
          {
            label: '左侧肩胛提肌拉伸',
            hint: '鼻尖转向右前 45°，下巴轻收低头，左肩下沉',
            privacyLabel: '右前低头',
            privacyHint: '换侧低头，柔和呼吸',
          },
        ],
      },
      'cervical-suboccipital': {
        name: '枕下肌群静压松解',
        summary: '托颅底定位 6s → 微收下巴静压 24s → 缓松回正 8s',
        phases: [
          {
            label: '双手托颅底定位',
            hint: '双手托住后脑颅底，拇指置于耳后下方',
            privacyLabel: '颅底定位',
            privacyHint: '坐稳坐正，准备放松',
          },
          {
            label: '微收下巴静压松解',
            hint: '下巴微收，颅底靠在掌心静压，缓慢深呼吸',
            privacyLabel: '静压深呼',
            privacyHint: '保持静止，深长呼吸',
          },
          {
            label: '卸力沉肩归位',
            hint: '双手缓缓放下，沉肩坐直回正',
            privacyLabel: '轻盈回正',
            privacyHint: '放松回正，自然呼吸',
          },
        ],
      },
    },
  },
  kegel: {
    name: '凯格尔盆底训练',
    privacyTitle: '呼吸节律',
    tagline: '坐姿隐蔽激活盆底核心肌群，改善盆腔微循环',
    whyItMatters: '长时间久坐使盆底肌持续受压、张力下降。分阶节律收放能针对性强化深层盆底支撑力，坐姿即可静默完成。',
    howToSteps: [
      '双脚平踩地面，腰背自然立直，腹部与大腿保持放松。',
      '收缩时向内向上温和提拉盆底肌；保持阶段正常呼吸。',
      '放松阶段彻底卸力到底，使肌群充分回落恢复。',
    ],
    cautions: ['全程自然呼吸，切勿憋气或夹紧臀腿代偿。', '练习前建议排空膀胱，切勿在排尿中途反复练习。'],
    modes: {
      'kegel-starter': {
        name: '慢肌基础节律',
        summary: '收缩 3s · 保持 2s · 放松 4s × 8 组',
        phases: kegelRhythm,
      },
      'kegel-endurance': {
        name: '耐力强化',
        summary: '收缩 5s · 保持 5s · 放松 5s × 8 组',
        phases: [
          {
            label: '渐进收缩',
            hint: '5 秒内逐步向上收紧盆底肌，腹部保持放松',
            privacyLabel: '深吸聚拢',
            privacyHint: '随光圈缓慢聚拢',
          },
          {
            label: '耐力保持',
            hint: '维持收缩 5 秒，正常呼吸不憋气',
            privacyLabel: '稳态保持',
            privacyHint: '稳住节律，自然呼吸',
          },
          {
            label: '深层放松',
            hint: '用 5 秒缓慢彻底放松盆底肌',
            privacyLabel: '悠长舒展',
            privacyHint: '随光圈缓缓舒展',
          },
        ],
      },
      'kegel-quick': {
        name: '快肌脉冲',
        summary: '快收 1s · 快放 1s × 16 次',
        phases: [
          {
            label: '快速提拉',
            hint: '快速向上提拉盆底肌，臀部放松',
            privacyLabel: '轻快聚拢',
            privacyHint: '轻快内聚',
          },
          {
            label: '迅速回放',
            hint: '立即完全放松',
            privacyLabel: '轻快释放',
            privacyHint: '轻快释放',
          },
        ],
      },
      'kegel-custom': {
        name: '自定义节律',
        summary: '自由设定收缩、保持、放松秒数与循环组数',
        phases: kegelRhythm,
      },
    },
  },
  calf_raise: {
    name: '比目鱼肌提踵',
    privacyTitle: '节拍激活',
    tagline: '启动小腿静脉泵，缓解久坐下肢淤胀与午后困倦',
    whyItMatters: '深层比目鱼肌富含慢肌氧化纤维。规律提踵能将下肢淤积静脉血泵回心脏，并提升久坐状态下的血糖脂质代谢。',
    howToSteps: [
      '坐姿屈膝约 90°，以前脚掌踩稳地面，脚后跟尽量抬高。',
      '在最高点停顿挤压 2 秒，感受小腿深层收紧。',
      '有控制地缓慢下放脚跟触地。',
    ],
    cautions: ['慢抬慢放，避免借助惯性猛跺脚跟。'],
    modes: {
      'calf-seated': {
        name: '坐姿桌下提踵',
        summary: '抬跟 2s · 挤压 2s · 缓落 2s × 15 次',
        phases: [
          {
            label: '抬高脚跟',
            hint: '前脚掌踩稳，双脚后跟尽量抬高',
            privacyLabel: '节拍上扬',
            privacyHint: '随节拍向上发力',
          },
          {
            label: '顶峰挤压',
            hint: '最高点停留 2 秒，收紧小腿深层',
            privacyLabel: '峰值停留',
            privacyHint: '保持顶峰张力',
          },
          {
            label: '缓慢回落',
            hint: '有控制地轻放脚跟触地',
            privacyLabel: '平稳回落',
            privacyHint: '轻柔落回起点',
          },
        ],
      },
      'calf-standing': {
        name: '站姿双腿提踵',
        summary: '提踵 2s · 停顿 3s · 慢放 2s × 12 次',
        phases: [
          {
            label: '站姿提踵',
            hint: '扶桌站稳，双脚前脚掌发力提踵',
            privacyLabel: '节拍上扬',
            privacyHint: '随节拍向上',
          },
          {
            label: '顶峰收紧',
            hint: '顶点停留 3 秒，收紧双侧小腿',
            privacyLabel: '峰值停留',
            privacyHint: '保持顶峰',
          },
          {
            label: '离心慢放',
            hint: '脚跟慢慢有控制地落回地面',
            privacyLabel: '平稳回落',
            privacyHint: '平稳落回',
          },
        ],
      },
    },
  },
  wrist: {
    name: '腕指腱鞘舒缓',
    privacyTitle: '腕指放松',
    tagline: '释放腕管压力，润滑屈指肌腱与正中神经',
    whyItMatters: '高频键鼠操作使前臂屈肌持续紧张、腕管压力升高。伸屈腕对拉配合肌腱滑动可有效缓解腕指僵硬。',
    howToSteps: [
      '胸前合十缓压伸腕，再手背相对轻压放松伸肌。',
      '五指依次握拳再充分扇形张开，滑动屈指肌腱。',
      '十指轻扣慢速画圆活动腕关节。',
    ],
    cautions: ['拉伸至温和酸胀即可，避免暴力扳压关节。'],
    modes: {
      'wrist-carpal': {
        name: '腕管减压与肌腱滑动',
        summary: '伸腕 12s → 屈腕 12s → 指节开合 12s → 绕腕 12s',
        phases: [
          {
            label: '合十下压伸腕',
            hint: '掌心合十手腕缓降，拉伸小臂内侧',
            privacyLabel: '内侧舒展',
            privacyHint: '温和保持舒展',
          },
          {
            label: '手背相对屈腕',
            hint: '手背轻贴指尖朝下，放松前臂外侧',
            privacyLabel: '外侧舒展',
            privacyHint: '沉肩轻柔屈腕',
          },
          {
            label: '握拳与扇形展指',
            hint: '握紧拳头再充分张开五指，反复 5 次',
            privacyLabel: '指节律动',
            privacyHint: '随节拍张合手指',
          },
          {
            label: '十指交扣绕腕',
            hint: '顺逆时针柔和画圆活动腕部',
            privacyLabel: '关节环绕',
            privacyHint: '轻柔环绕腕关节',
          },
        ],
      },
      'wrist-nerve': {
        name: '正中神经滑动',
        summary: '侧展勾腕 4s · 屈肘垂腕 4s × 6 组',
        phases: [
          {
            label: '展臂立掌伸腕',
            hint: '手臂侧向伸直，立掌向后勾腕，掌心朝外',
            privacyLabel: '远端舒展',
            privacyHint: '缓慢向外舒展',
          },
          {
            label: '屈肘垂腕回松',
            hint: '屈肘收回，手腕自然下垂放松',
            privacyLabel: '近端回松',
            privacyHint: '收回放松',
          },
        ],
      },
      'wrist-ulnar-thumb': {
        name: '尺神经滑动与拇指减压',
        summary: '左/右尺神经滑动各 12s → 拇指 C 字外展对指 16s',
        phases: [
          {
            label: '左侧尺神经滑动',
            hint: '左手拇指食指成圈，屈肘外展，圈口缓缓贴向眼周',
            privacyLabel: '左臂滑动',
            privacyHint: '左臂缓慢滑动',
          },
          {
            label: '右侧尺神经滑动',
            hint: '右手拇指食指成圈，屈肘外展，圈口缓缓贴向眼周',
            privacyLabel: '右臂滑动',
            privacyHint: '右臂缓慢滑动',
          },
          {
            label: '拇指 C 字外展与对指',
            hint: '拇指张开成 C 字，再依次轻触各指指尖',
            privacyLabel: '拇指舒展',
            privacyHint: '轻柔活动拇指',
          },
        ],
      },
    },
  },
  upper_back: {
    name: '肩背展开',
    privacyTitle: '肩背舒展',
    tagline: '激活菱形肌与中下斜方肌，打开内扣胸廓',
    whyItMatters: '双手前伸办公使胸肌缩短、上背肌群被拉长乏力。W 字外旋后夹可收回圆肩，缓解肩胛骨内侧酸痛。',
    howToSteps: [
      '坐直沉肩，双臂屈肘抬起呈 W 形，拇指朝后。',
      '向后向下夹紧两侧肩胛骨，顶峰停留 3 秒。',
      '吸气柔和回放，保持颈部修长不耸肩。',
    ],
    cautions: ['切忌耸肩代偿或过度挺腹折腰。'],
    modes: {
      'upper-w-squeeze': {
        name: '坐姿 W 字夹背',
        summary: '外旋后夹 3s · 回放 2s × 8 组',
        phases: [
          {
            label: 'W 字外旋夹肩胛',
            hint: '拇指朝后，向后向下夹紧肩胛骨缝',
            privacyLabel: '向后收拢',
            privacyHint: '沉肩夹背展胸',
          },
          {
            label: '柔和回正',
            hint: '双臂自然回位，顺畅吸气',
            privacyLabel: '舒缓回正',
            privacyHint: '放松上背张力',
          },
        ],
      },
      'upper-catcow': {
        name: '坐姿猫牛式延展',
        summary: '吸气展胸 4s · 呼气拱背 4s × 6 组',
        phases: [
          {
            label: '吸气挺胸开肩',
            hint: '吸气挺胸，双肩后展打开胸口',
            privacyLabel: '吸气展胸',
            privacyHint: '吸气展开',
          },
          {
            label: '呼气含胸松背',
            hint: '呼气含胸拱背，双肩自然前落',
            privacyLabel: '呼气松背',
            privacyHint: '呼气放松',
          },
        ],
      },
    },
  },
  eye_rest: {
    name: '20-20-20 远眺护眼',
    privacyTitle: '视觉小憩',
    tagline: '每 20 分钟远望 6 米外 20 秒，解除睫状肌紧张',
    whyItMatters: '近距离盯屏使睫状肌持续收缩且眨眼频率下降逾 60%。远眺 6 米外景物 20 秒即可快速放松晶状体调节。',
    howToSteps: ['移开屏幕视线，看向窗外或室内 6 米外远景。', '自然深呼吸并完整眨眼 3–5 次，听到结束音再回看屏幕。'],
    cautions: ['远眺期间请勿低头查看手机。'],
    modes: {
      'eye-standard': {
        name: '20 秒远眺放松',
        summary: '远望 6 米外 20 秒，听结束音返回',
        phases: [
          {
            label: '远望 6 米外景物',
            hint: '视线离开屏幕看远处，柔和眨眼，听提示音结束',
            privacyLabel: '远眺放松',
            privacyHint: '放松眼部焦点，静候提示音',
          },
        ],
      },
      'eye-orbit': {
        name: '眼球环视与闭目温养',
        summary: '远眺 15s → 环视 15s → 闭目养神 15s',
        phases: [
          {
            label: '极目远眺',
            hint: '望向视野中最远处，柔和眨眼',
            privacyLabel: '远景定焦',
            privacyHint: '视线放远放松',
          },
          {
            label: '慢速眼球环视',
            hint: '头部不动，眼球顺逆时针缓慢环视',
            privacyLabel: '视野舒展',
            privacyHint: '视线缓缓环绕',
          },
          {
            label: '闭目润泽',
            hint: '轻闭双眼，静静休息',
            privacyLabel: '闭目静息',
            privacyHint: '闭眼慢呼吸',
          },
        ],
      },
      'eye-focus-palm': {
        name: '远近变焦与搓掌温敷',
        summary: '30cm 近焦 5s · 6m 远焦 5s × 3 轮 → 搓掌暗敷 15s',
        phases: [
          {
            label: '近点定焦 (30cm)',
            hint: '凝视眼前 30cm 处的指尖',
            privacyLabel: '近距定焦',
            privacyHint: '近处定焦',
          },
          {
            label: '远景切换 (6m+)',
            hint: '将焦点切换到 6 米外的物体',
            privacyLabel: '远景释放',
            privacyHint: '视线放远',
          },
          {
            label: '二次近点定焦',
            hint: '再次凝视 30cm 处的指尖',
            privacyLabel: '近距定焦',
            privacyHint: '再次近处定焦',
          },
          {
            label: '二次远景切换',
            hint: '再次切换到远处物体',
            privacyLabel: '远景释放',
            privacyHint: '再次放远视线',
          },
          {
            label: '三次近点定焦',
            hint: '最后一次凝视近处指尖',
            privacyLabel: '近距定焦',
            privacyHint: '最后一次近处定焦',
          },
          {
            label: '三次远景切换',
            hint: '最后一次切换到远处物体',
            privacyLabel: '远景释放',
            privacyHint: '最后一次放远视线',
          },
          {
            label: '搓掌暗敷眼眶',
            hint: '搓热双掌轻覆闭合的眼眶，不压眼球',
            privacyLabel: '温热静养',
            privacyHint: '闭眼温热静养',
          },
        ],
      },
    },
  },
  standing: {
    name: '腰椎减压与唤臀',
    privacyTitle: '起身舒展',
    tagline: '卸载坐姿腰椎间盘压力，唤醒休眠臀肌',
    whyItMatters: '前倾坐姿下腰椎负荷约为站立位的 1.5 倍，同时臀肌受压失活。起身温和后展与收臀可快速恢复腰骶张力平衡。',
    howToSteps: [
      '起身双脚与肩同宽，双手托后腰温和挺胸后展。',
      '交替向后轻抬腿并主动收紧臀部 3–5 秒。',
      '不便起身时可切换坐姿骨盆滚动与 4 字拉臀模式。',
    ],
    cautions: ['温和延展胸腰段，切勿猛烈折腰或屏气。'],
    modes: {
      'lumbar-standing': {
        name: '起身托腰与唤臀',
        summary: '托腰后展 15s → 收臀展髋 15s → 举臂拔高 15s',
        phases: [
          {
            label: '起身托腰后展',
            hint: '双手托后腰温和挺胸，释放椎间盘负荷',
            privacyLabel: '起身延展',
            privacyHint: '自然起身舒展腰背',
          },
          {
            label: '站姿收臀展髋',
            hint: '轻扶桌沿后摆腿，主动收紧臀大肌',
            privacyLabel: '核心稳态',
            privacyHint: '激活髋臀微循环',
          },
          {
            label: '举臂全身拔高',
            hint: '双臂上举拉长侧腰，深呼吸后落座',
            privacyLabel: '深吸舒展',
            privacyHint: '深长呼吸全身放松',
          },
        ],
      },
      'lumbar-seated': {
        name: '坐姿骨盆滚动与梨状肌拉伸',
        summary: '骨盆滚动 15s → 左侧 4 字拉伸 15s → 右侧 15s',
        phases: [
          {
            label: '坐姿骨盆前后滚动',
            hint: '骨盆缓慢前后滚动，腰部交替挺直与放松',
            privacyLabel: '腰骶微动',
            privacyHint: '随节律轻轻摆动',
          },
          {
            label: '左侧 4 字拉伸',
            hint: '左脚踝搭在右膝上，背部挺直微微前倾',
            privacyLabel: '左侧舒缓',
            privacyHint: '轻轻前倾，缓慢呼吸',
          },
          {
            label: '右侧 4 字拉伸',
            hint: '右脚踝搭在左膝上，背部挺直微微前倾',
            privacyLabel: '右侧舒缓',
            privacyHint: '换侧前倾，缓慢呼吸',
          },
        ],
      },
    },
  },
  breathing: {
    name: '生理叹息呼吸',
    privacyTitle: '呼吸节律',
    tagline: '双吸一长呼，45 秒纠正盯屏浅呼吸与心率紧绷',
    whyItMatters: '高强度盯屏时常出现无意识浅呼吸（屏幕呼吸暂停）。两次连续鼻吸配合细长慢呼可迅速激活副交感神经。',
    howToSteps: ['鼻子深吸至八分满，不呼出再快速短促补吸一口。', '用嘴细长缓慢呼气 6 秒排空，双肩随之彻底下沉。'],
    cautions: ['若感到轻微头晕，恢复平时自然呼吸深度即可。'],
    modes: {
      'breath-sigh': {
        name: '生理叹息减压',
        summary: '鼻吸 2s + 补吸 1s → 慢呼 6s × 5 轮',
        phases: [
          {
            label: '鼻子深吸',
            hint: '平稳鼻吸至胸腹约 80% 充盈',
            privacyLabel: '深吸充盈',
            privacyHint: '平稳吸气',
          },
          {
            label: '短促补吸',
            hint: '不呼气，再用鼻子快速补吸一小口到顶',
            privacyLabel: '峰值补吸',
            privacyHint: '再轻吸一口到顶',
          },
          {
            label: '细长慢呼',
            hint: '用嘴细长缓慢呼气 6 秒，沉肩放松',
            privacyLabel: '悠长慢呼',
            privacyHint: '缓慢呼气释放张力',
          },
        ],
      },
      'breath-box': {
        name: '4-4-4-4 箱式专注呼吸',
        summary: '吸气 4s → 屏息 4s → 呼气 4s → 静息 4s × 4 轮',
        phases: [
          {
            label: '匀速鼻吸',
            hint: '用鼻子匀速吸气 4 秒',
            privacyLabel: '吸气上行',
            privacyHint: '随光圈吸气',
          },
          {
            label: '满盈屏息',
            hint: '肺部充盈，放松双肩轻轻屏息',
            privacyLabel: '满盈停留',
            privacyHint: '顶端停留',
          },
          {
            label: '匀速慢呼',
            hint: '匀速缓慢呼气 4 秒',
            privacyLabel: '呼气下行',
            privacyHint: '随光圈呼气',
          },
          {
            label: '空肺静息',
            hint: '呼空后静息，等待下一次吸气',
            privacyLabel: '静谧停留',
            privacyHint: '静静停留',
          },
        ],
      },
      'breath-diaphragm': {
        name: '膈肌腹式呼吸复位',
        summary: '腹吸扩张 4s · 轻停 1s · 慢呼内收 6s × 5 轮',
        phases: [
          {
            label: '沉肩腹吸扩张',
            hint: '沉肩不耸，吸气使腹部向外扩张',
            privacyLabel: '深吸下沉',
            privacyHint: '缓慢深吸下沉',
          },
          {
            label: '膈肌轻停',
            hint: '吸满后轻轻停顿',
            privacyLabel: '柔和停留',
            privacyHint: '短暂停留',
          },
          {
            label: '细长慢呼内收',
            hint: '缓慢呼气 6 秒，腹部向内收回',
            privacyLabel: '缓呼回落',
            privacyHint: '悠长呼气',
          },
        ],
      },
    },
  },
  micro_check: {
    name: '润眼与松颌自查',
    privacyTitle: '微姿态复位',
    tagline: '18 秒完全闭眼挤出锁水泪脂，松开紧咬牙关',
    whyItMatters:
      '盯屏时的不完全眨眼会导致睑板腺脂质排出受阻、泪液快速蒸发；同时无意识咬紧后槽牙会引起咬肌与太阳穴紧绷。',
    howToSteps: [
      '完全闭合上下眼睑并温和用力紧闭 3 秒，再自然睁开轻眨铺匀泪膜。',
      '舌尖轻抵上颚，上下后槽牙微张分开，双肩自然下沉。',
    ],
    cautions: ['仅用眼轮匝肌闭紧眼皮，切勿用手揉压眼球。'],
    modes: {
      'micro-blink-jaw': {
        name: '18 秒润眼松颌',
        summary: '紧闭润眼 3s · 睁眼铺膜 3s × 2 次 → 松牙关沉肩 6s',
        phases: [
          {
            label: '紧闭双眼',
            hint: '上下眼皮完全闭合并温和紧闭 3 秒',
            privacyLabel: '轻闭润泽',
            privacyHint: '闭眼保持 3 秒',
          },
          {
            label: '睁眼轻眨',
            hint: '自然睁开轻眨两下，铺匀脂质泪膜',
            privacyLabel: '柔和睁眼',
            privacyHint: '放松眼周',
          },
          {
            label: '二次紧闭润眼',
            hint: '再次完全紧闭双眼 3 秒',
            privacyLabel: '二次润泽',
            privacyHint: '再次闭眼 3 秒',
          },
          {
            label: '舒展眉心',
            hint: '柔和睁眼，松开眉间紧绷',
            privacyLabel: '眉眼舒展',
            privacyHint: '舒展眉眼',
          },
          {
            label: '松开牙关与沉肩',
            hint: '舌尖抵上颚，后槽牙分开，双肩下沉坐稳',
            privacyLabel: '松颌沉肩',
            privacyHint: '松开牙关与双肩',
          },
        ],
      },
    },
  },
  chair_squat: {
    name: '餐后椅式起坐',
    privacyTitle: '代谢激活',
    tagline: '唤醒臀腿大肌群糖原代谢，平抑餐后血糖峰值与脑雾',
    whyItMatters:
      '久坐会关闭下肢大肌群收缩并削弱血糖清除效率。规律椅式起坐能直接激活股四头肌与臀大肌非胰岛素依赖型葡萄糖转运。',
    howToSteps: [
      '双脚与肩同宽踩稳椅前，胸口挺直，臀腿发力平稳站起。',
      '站直顶峰主动夹紧臀部 1 秒，膝盖与脚尖方向一致。',
      '臀部向后慢速坐回轻触椅面即起，避免直接砸落。',
    ],
    cautions: ['若使用滑轮办公椅，请确认椅子稳固后再做轻触回落。'],
    modes: {
      'squat-chair': {
        name: '椅式起坐控糖',
        summary: '起身 2s · 顶髋收臀 1s · 慢落触椅 2s × 10 次',
        phases: [
          {
            label: '起身站直',
            hint: '脚跟推地平稳站起，膝盖朝向脚尖',
            privacyLabel: '节拍上行',
            privacyHint: '随节拍平稳向上发力',
          },
          {
            label: '顶峰夹臀',
            hint: '站直瞬间主动收紧臀大肌 1 秒',
            privacyLabel: '峰值稳态',
            privacyHint: '维持顶峰核心张力',
          },
          {
            label: '离心慢落触椅',
            hint: '屈髋向后慢放，轻触椅面准备下一次',
            privacyLabel: '控制回落',
            privacyHint: '有控制地柔和回落',
          },
        ],
      },
      'squat-hover': {
        name: '无椅悬停半蹲',
        summary: '下蹲 2s · 45° 悬停 4s · 推地站起 2s × 6 组',
        phases: [
          {
            label: '屈髋半蹲',
            hint: '站在椅前，臀部向后坐，下蹲至半程',
            privacyLabel: '下沉蓄力',
            privacyHint: '平稳下沉',
          },
          {
            label: '臀腿静力悬停',
            hint: '在椅面上方悬停 4 秒，膝盖对准脚尖',
            privacyLabel: '静力保持',
            privacyHint: '稳住不动，保持呼吸',
          },
          {
            label: '推地站直放松',
            hint: '脚跟推地站直，放松臀腿',
            privacyLabel: '回正释放',
            privacyHint: '起身放松',
          },
        ],
      },
    },
  },
  hip_flexor: {
    name: '髂腰肌松解',
    privacyTitle: '髋前舒展',
    tagline: '拉开久坐缩短的髋屈肌，解除骨盆前倾对腰椎的牵拉',
    whyItMatters:
      '持续数小时屈髋 90° 会导致髂腰肌与股直肌适应性缩短，起身时牵拉腰椎前倾引发下背酸胀。高频短时展髋能恢复骨盆中立位。',
    howToSteps: [
      '手扶稳椅背或桌沿，单腿向后撤成小弓步，后脚掌踩稳。',
      '关键动作：微收下腹、尾骨向下轻卷，避免塌腰代偿。',
      '重心略向前移，直到后侧大腿根前侧出现温和拉伸感。',
    ],
    cautions: ['重点在于卷尾骨收腹，无需迈太大步以免挤压后腰。'],
    modes: {
      'hip-lunge': {
        name: '扶椅半弓步展髋',
        summary: '左侧展髋 20s → 换边 4s → 右侧展髋 20s',
        phases: [
          {
            label: '左侧髂腰肌拉伸',
            hint: '右脚在前左腿后撤，微卷尾骨收腹，拉开左髋前侧',
            privacyLabel: '左侧展髋',
            privacyHint: '保持收腹立腰，深慢呼吸',
          },
          {
            label: '平稳换侧过渡',
            hint: '收回左腿站稳，换右腿向后撤步',
            privacyLabel: '换侧调整',
            privacyHint: '柔和切换重心',
          },
          {
            label: '右侧髂腰肌拉伸',
            hint: '左脚在前右腿后撤，微卷尾骨舒展右大腿根前侧',
            privacyLabel: '右侧展髋',
            privacyHint: '均匀呼气，切勿塌腰',
          },
        ],
      },
      'hip-chair-drop': {
        name: '坐姿椅沿垂膝展髋',
        summary: '左侧椅沿垂膝 20s → 右侧椅沿垂膝 20s',
        phases: [
          {
            label: '左侧椅沿垂膝展髋',
            hint: '坐到椅子左侧边缘，左腿向后下方垂落，拉开左髋前侧',
            privacyLabel: '坐姿左展',
            privacyHint: '坐直，缓慢呼吸',
          },
          {
            label: '右侧椅沿垂膝展髋',
            hint: '坐到椅子右侧边缘，右腿向后下方垂落，拉开右髋前侧',
            privacyLabel: '坐姿右展',
            privacyHint: '换侧坐稳，缓慢呼吸',
          },
        ],
      },
    },
  },
  thoracic_rotation: {
    name: '胸椎旋转开胸',
    privacyTitle: '中背解锁',
    tagline: '恢复僵硬胸椎水平旋转度，松解胸小肌并减轻颈腰代偿',
    whyItMatters:
      '长时间伏案盯屏会使中段胸椎锁死在屈曲位，迫使颈椎与下腰椎代偿扭转。锚定骨盆做胸廓旋转可精准恢复上背灵活度。',
    howToSteps: [
      '双脚平踩、坐骨压稳椅面，双膝始终朝正前方不随身体偏摆。',
      '吸气时头顶向上拔高拉长脊柱，为椎间关节留出空间。',
      '呼气时手扶对侧膝盖，带动胸口与视线温和转向侧后方。',
    ],
    cautions: ['用胸廓带动旋转，切勿生硬拧脖子或憋气猛转。'],
    modes: {
      'thoracic-seated-twist': {
        name: '坐姿扶膝胸椎旋转',
        summary: '吸气拔高 3s → 左旋 12s → 拔高 3s → 右旋 12s × 2 轮',
        phases: [
          {
            label: '吸气拔高脊柱',
            hint: '坐骨坐稳双膝朝前，吸气向上拉长胸椎',
            privacyLabel: '轴向延展',
            privacyHint: '挺拔坐姿深吸气',
          },
          {
            label: '呼气向左旋转胸廓',
            hint: '右手扶左膝外侧，呼气带动胸口转向左后方',
            privacyLabel: '左向舒展',
            privacyHint: '骨盆不动，温和左旋深呼吸',
          },
          {
            label: '回正吸气延展',
            hint: '缓慢回中立位，吸气再次拔高脊柱',
            privacyLabel: '回正充盈',
            privacyHint: '回正深吸气',
          },
          {
            label: '呼气向右旋转胸廓',
            hint: '左手扶右膝外侧，呼气带动胸口转向右后方',
            privacyLabel: '右向舒展',
            privacyHint: '骨盆不动，温和右旋深呼吸',
          },
        ],
      },
      'thoracic-wall-angel': {
        name: '靠墙天使开胸滑动',
        summary: '贴墙上滑 Y 字 3s · 下拉收肘 W 字 3s × 8 组',
        phases: [
          {
            label: '贴墙上滑成 Y 字',
            hint: '背部与双臂贴墙，双臂向上滑成 Y 字',
            privacyLabel: '向上延展',
            privacyHint: '缓慢向上延展',
          },
          {
            label: '下拉收肘成 W 字',
            hint: '屈肘下拉靠近肋侧成 W 字，夹紧肩胛骨',
            privacyLabel: '向内收拢',
            privacyHint: '向内收拢沉肩',
          },
        ],
      },
    },
  },
  ankle_pump: {
    name: '桌下踝泵滑动',
    privacyTitle: '末梢循环',
    tagline: '桌下隐蔽双向踝泵与坐骨神经滑动，消除下肢淤胀麻木',
    whyItMatters:
      '静止坐姿使下肢深静脉血流显著减慢，椅沿还会持续压迫大腿后侧坐骨神经。勾绷双向踝泵与神经滑动在开会时也能隐蔽激活回流。',
    howToSteps: [
      '桌下双腿微向前伸，脚跟轻离地面，全力回勾脚尖朝向小腿。',
      '再向前下方全力绷直脚尖，接着轻柔绕踝放松。',
      '神经滑动模式下：伸膝勾脚时配合平视微抬头，屈膝时微低头。',
    ],
    cautions: ['坐骨神经滑动重在温和顺滑移动，腿后微酸即可，切忌低头强拉。'],
    modes: {
      'ankle-dvt-pump': {
        name: '桌下双向勾绷踝泵',
        summary: '极限勾脚 2s · 极限绷脚 2s · 绕踝 2s × 10 组',
        phases: [
          {
            label: '极限勾脚背屈',
            hint: '脚尖全力朝向小腿回勾，收紧胫骨前肌',
            privacyLabel: '近端回勾',
            privacyHint: '桌下平稳回勾脚尖',
          },
          {
            label: '极限绷脚跖屈',
            hint: '脚尖向前下方用力绷直，挤压小腿深静脉',
            privacyLabel: '远端延伸',
            privacyHint: '平稳向前绷直脚背',
          },
          {
            label: '柔和绕踝回流',
            hint: '顺势轻转脚踝一周，放松踝关节',
            privacyLabel: '轻柔环绕',
            privacyHint: '柔和转动脚踝放松',
          },
        ],
      },
      'ankle-sciatic-floss': {
        name: '坐姿坐骨神经滑动',
        summary: '左伸膝勾脚抬头 4s · 回松 3s → 右侧 4s · 回松 3s × 5 轮',
        phases: [
          {
            label: '左腿伸膝勾脚抬头',
            hint: '左腿伸膝勾脚，同时视线微微上抬',
            privacyLabel: '左侧滑动',
            privacyHint: '左腿平稳滑动',
          },
          bendAndNod,
          {
            label: '右腿伸膝勾脚抬头',
            hint: '右腿伸膝勾脚，同时视线微微上抬',
            privacyLabel: '右侧滑动',
            privacyHint: '右腿平稳滑动',
          },
          bendAndNod,
        ],
      },
    },
  },
};
